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

// Last, on a second recording: a chapter added by the host's add command
// (saved at once), then a chapter list as a commercial-detection tool writes
// one (OGM, UTF-8 with a byte-order mark) dropped on the edit dialog, and
// the list saved with both. The sandbox's recordings are files of zeros (no
// transport stream), so the list's times become positions through the
// chapter already there and the playing point.
const size_t kSecondRecording = 1;
const DWORD kCommandChapterMs = 5 * 60 * 1000;
const DWORD kImportPlayingMs = 20 * 60 * 1000;
const WCHAR kImportListName[] = L"news-chapters.txt";
const char kImportList[] =
    "\xEF\xBB\xBF"
    "CHAPTER01=00:00:00.000\r\nCHAPTER01NAME=\xE3\x82\xA2\xE3\x83\x90\xE3\x83\xB3\r\n"  // アバン
    "CHAPTER02=00:09:30.500\r\nCHAPTER02NAME=\xE6\x9C\xAC\xE7\xB7\xA8\r\n"              // 本編
    "CHAPTER03=00:24:10.250\r\nCHAPTER03NAME=\xE5\xA4\xA9\xE6\xB0\x97\xE4\xBA\x88\xE5\xA0\xB1"
    "\r\n";  // 天気予報
const DWORD kImportTimes[] = {0, 9 * 60 * 1000 + 30500, 24 * 60 * 1000 + 10250};
const size_t kImportCount = sizeof(kImportTimes) / sizeof(kImportTimes[0]);
// The edit dialog with the imported chapters in its list.
const WCHAR kImportShot[] = L"import.bmp";

// Then the pickup: a recording on disk, with a real clock, and beside it the
// list a commercial-detection tool leaves, under one of the plug-in's default
// names. Played, its chapters arrive in their chapter file by themselves;
// the select dialog then shows them.
const size_t kPickupRecording = 4;
const WCHAR kPickupListSuffix[] = L".chapters.txt";
// Its commercial break is titled as the plug-in's default skip title, in
// full width.
const char kPickupList[] =
    "CHAPTER01=00:00:03.000\r\nCHAPTER01NAME=OP\r\n"
    "CHAPTER02=00:00:08.000\r\nCHAPTER02NAME=\xEF\xBC\xA3\xEF\xBC\xAD\r\n"               // ＣＭ
    "CHAPTER03=00:00:15.500\r\nCHAPTER03NAME=A\xE3\x83\x91\xE3\x83\xBC\xE3\x83\x88\r\n"  // Aパート
    "CHAPTER04=00:00:31.250\r\nCHAPTER04NAME=\xE6\xAC\xA1\xE5\x9B\x9E\xE4\xBA\x88\xE5\x91\x8A"
    "\r\n";  // 次回予告
const DWORD kPickupTimes[] = {3000, 8000, 15500, 31250};
const size_t kPickupCount = sizeof(kPickupTimes) / sizeof(kPickupTimes[0]);
// The select dialog with the chapters that arrived.
const WCHAR kPickupShot[] = L"pickup.bmp";
// Then the skip: the host's command turns chapter skip on, the select dialog
// shows the commercial's row grey, and playback moved before the commercial
// plays across its start, which the plug-in skips by asking for a seek to
// the chapter after it.
const size_t kSkippedChapter = 1;
const DWORD kBeforeSkipMs = 6000;
const WCHAR kSkipShot[] = L"skip.bmp";
const int kToggleSkipCommand = 7;
// The plug-in's settings dialog, from the host's settings button.
const WCHAR kSettingsShot[] = L"settings.bmp";
const WCHAR kSettingsCaption[] = L"Tavrel_Chapter の設定";

}  // namespace tour
