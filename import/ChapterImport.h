// A chapter list that another tool wrote, taken into the chapters of a
// recording: its times become byte positions of the recording, from the
// recording's own clock where it has one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "chapter/ChapterData.h"
#include "clock/RecordingClock.h"
#include "import/ChapterList.h"
#include "report/Problem.h"
#include "report/Progress.h"

struct CImportedChapters {
    // In the list's order, each with its position in the recording.
    std::vector<CChapterInfo> m_Chapters;
    MappingMethod m_Method = MappingMethod::kClock;
};

// The points of chapters whose time and position are both known, for the
// interpolation of a recording without a clock.
std::vector<CTimedPoint> KnownPointsOf(const CChapterData &chapters);

// Reads the list at listPath (format kAuto: found from its content) and maps
// its times in the recording at recordingPath; knownPoints serve where the
// recording has no clock. False with the problem when the list cannot be
// read (the problem names the list) or its times cannot all be mapped (it
// names the recording); imported is then left as it was. progress, unless
// null, hears how far the reading of the recording is.
bool ImportChapterList(const std::wstring &listPath, ChapterListFormat format,
                       const std::wstring &recordingPath,
                       const std::vector<CTimedPoint> &knownPoints, CImportedChapters &imported,
                       CProblem &problem, CJobProgress *progress);

// A chapter is there already when one lies at its time, to the
// millisecond, wherever it lies: 追加 puts a chapter 2,096,952 bytes before
// the driver's position and an import at the packet of its time, so the same
// moment has two positions, and an export imported back must find its
// chapters.
bool HasChapterAt(const CChapterData &data, DWORD time);

// Puts the imported chapters among data as the edit dialog adds a chapter:
// each after every chapter at its position, chapters of the list at one
// position in the list's order. One whose time is in data already is left
// out, so importing a list twice, or an export of data, changes nothing.
// Returns how many were added, with the index of the first of them (-1 for
// none) in *pFirst unless pFirst is null.
size_t AddImported(CChapterData &data, const std::vector<CChapterInfo> &imported,
                   int *pFirst = nullptr);
