// What the scripted tour does, shared with the test that runs it: the
// recording it plays, where it adds chapters and what it titles them, and
// the report it leaves behind.
#pragma once

#include <windows.h>

namespace tour {

// Index into SampleRecordings: the recording with the Japanese name.
const size_t kRecording = 2;

struct ChapterStep {
    DWORD TimeMs;  // where playback is moved before the chapter is added
    const WCHAR *Title;
};

// In playing order, so each new chapter lands at the end of the list. The
// last one lies beyond 4 GiB.
const ChapterStep kChapters[] = {
    {90 * 1000, L"オープニング"},
    {12 * 60 * 1000, L"本編 Aパート"},
    {45 * 60 * 1000 + 10 * 1000, L"エンディング「また明日」"},
};
const size_t kChapterCount = sizeof(kChapters) / sizeof(kChapters[0]);

// A chapter is added this many bytes (11,154 packets of 188 bytes) before
// the point being played, and at 0 when playback is not that far in.
const ULONGLONG kAddBackBytes = 2096952;

// The chapter jumped to from the select dialog (by double click); the tour
// then asks for the next chapter, which must be the one after it.
const size_t kJumpTarget = 0;

// Written into the plug-in folder when the tour ends, UTF-8, one record a
// line: "log <text>" for each line of the sandbox's log, "chapter <low>
// <high> <time>" for each chapter added, in list order, with the position
// and time the driver reported at that moment, and last "completed" or
// "failed <reason>".
const WCHAR kReportName[] = L"tour-report.txt";

// The screenshots, written as BMP files into the folder given with
// --screenshots.
const WCHAR kMainShot[] = L"main-window.bmp";
const WCHAR kEditShot[] = L"edit-dialog.bmp";
const WCHAR kSelectShot[] = L"select-dialog.bmp";
// The select dialog with its list's context menu open.
const WCHAR kMenuShot[] = L"context-menu.bmp";

// From that menu the tour exports the chapters as Matroska chapter XML (the
// third file type of the save dialog), into the folder and under the name
// that the save dialog proposes: the chapter folder, the recording's name.
const int kExportType = 2;
const WCHAR kExportExtension[] = L".xml";

}  // namespace tour
