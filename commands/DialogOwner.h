// What the dialogs ask of the commands that own them: the few operations
// they need, and nothing of their state. Every chapter file and chapter list
// the dialogs show or write is read and written here.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "chapter/ChapterData.h"
#include "chapter/ChapterExport.h"
#include "import/ChapterImport.h"

// A chapter added at the playing point lies this far before the driver's
// position (11,154 transport packets of 188 bytes), at 0 at the least.
const ULONGLONG kAddBackOff = 2096952;
inline ULONGLONG ChapterPositionAt(ULONGLONG driverPosition) {
    return driverPosition >= kAddBackOff ? driverPosition - kAddBackOff : 0;
}

class CDialogOwner {
public:
    virtual ~CDialogOwner() {}

    // The driver's time and position, for a chapter added at the playing
    // point: one hold of its mutex each, time first. False, with nothing
    // read, while the driver link is not open or when either value could
    // not be read; once a wait has timed out, no second one follows.
    virtual bool ReadPlayingPoint(DWORD &time, ULONGLONG &position) = 0;
    // Asks the driver to seek to the chapter's position and restarts the
    // previous-chapter steps from index 0.
    virtual void SeekTo(const CChapterInfo &chapter) = 0;
    // The chapters chapterFile holds now: an empty list when there is none.
    virtual std::unique_ptr<CChapterData> ReadChapters(const std::wstring &chapterFile) = 0;
    // Writes the chapters of a dialog to its chapter file; they become the
    // plug-in's chapters when that file belongs to the recording played.
    virtual bool SaveChapters(const std::wstring &chapterFile, const CChapterData &chapters) = 0;
    // Writes the chapters to path in a format that video tools read.
    virtual bool ExportChapters(const CChapterData &chapters, ExportFormat format,
                                const std::wstring &path) = 0;
    // Reads the chapter list at listPath and maps its times in recording;
    // shown are the chapters the dialog lists, whose times and positions,
    // with the playing point when recording is the one played, serve where
    // the recording has no clock. False with the problem.
    virtual bool ImportChapters(const std::wstring &listPath, const std::wstring &recording,
                                const CChapterData &shown, CImportedChapters &imported,
                                CProblem &problem) = 0;
};
