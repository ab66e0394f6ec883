// A chapter list that another tool wrote, taken into the chapters of a
// recording: its times become byte positions of the recording, from the
// recording's own clock where it has one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "chapter/ChapterData.h"
#include "chapter/ChapterList.h"
#include "clock/RecordingClock.h"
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
// recording has no clock. False with a reason in Japanese for the user (one
// line) when the list cannot be read or its times cannot all be mapped;
// imported is then left as it was.
bool ImportChapterList(const std::wstring &listPath, ChapterListFormat format,
                       const std::wstring &recordingPath,
                       const std::vector<CTimedPoint> &knownPoints, CImportedChapters &imported,
                       std::wstring &reason);

// The same, for work that reports: progress (unless null) hears of the
// recording's bytes read and may stop the work, which then gives up with
// kCancelled. Failures come as a problem: the list (m_File the list) or the
// recording (m_File the recording).
bool ImportChapterList(const std::wstring &listPath, ChapterListFormat format,
                       const std::wstring &recordingPath,
                       const std::vector<CTimedPoint> &knownPoints, CImportedChapters &imported,
                       CProblem &problem, CJobProgress *progress);

// Puts the imported chapters among data as the edit dialog adds a chapter:
// each after every chapter at its position, chapters of the list at one
// position in the list's order. One whose time and position are both in
// data already is left out, so importing a list twice changes nothing.
// Returns those that were added, in their order.
std::vector<CChapterInfo> AddImported(CChapterData &data,
                                      const std::vector<CChapterInfo> &imported);
