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
#include "jobs/Job.h"
#include "report/Problem.h"

// A chapter added at the playing point lies this far before the driver's
// position (11,154 transport packets of 188 bytes), at 0 at the least.
const ULONGLONG kAddBackOff = 2096952;
inline ULONGLONG ChapterPositionAt(ULONGLONG driverPosition) {
    return driverPosition >= kAddBackOff ? driverPosition - kAddBackOff : 0;
}

// What a save that failed says, before the chapter file's path: the edit
// dialog's 保存 and the add command say it alike.
const WCHAR kSaveFailedText[] = L"チャプターを保存できませんでした。\r\n";

// Hears, on the host's thread, how an import that a dialog started ended:
// not at all when it was cancelled.
class CImportReceiver {
public:
    virtual ~CImportReceiver() {}
    virtual void ImportDone(const std::wstring &listPath, bool read,
                            const CImportedChapters &imported, const CProblem &problem) = 0;
};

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
    // Starts reading the chapter list at listPath into recording on the
    // worker; shown are the chapters the dialog lists, whose times and
    // positions, with the playing point when recording is the one played,
    // serve where the recording has no clock. receiver hears of the end.
    // The state tells how far the read is and cancels it; null when the
    // import cannot start.
    virtual std::shared_ptr<CJobState> StartImport(const std::wstring &listPath,
                                                   const std::wstring &recording,
                                                   const CChapterData &shown,
                                                   CImportReceiver &receiver) = 0;
    // A dialog closes: its imports are cancelled and the worker joined.
    virtual void StopImports() = 0;
};
