// What the dialogs ask of the commands that own them: the few operations
// they need, and nothing of their state. Every chapter file and chapter list
// the dialogs show or write is read and written here.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "chapter/ChapterData.h"
#include "chapter/ChapterExport.h"
#include "commands/ChapterSession.h"
#include "import/ChapterImport.h"
#include "jobs/Job.h"
#include "report/Problem.h"
#include "skip/SkipTitles.h"

// A chapter added at the playing point lies this far before the driver's
// position (11,154 transport packets of 188 bytes), at 0 at the least.
const ULONGLONG kAddBackOff = 2096952;
// The playing point, as a point whose time and position are known, lies
// there too, so that every known point follows one convention.
inline ULONGLONG ChapterPositionAt(ULONGLONG driverPosition) {
    return driverPosition >= kAddBackOff ? driverPosition - kAddBackOff : 0;
}

// What a dialog learns when it asks whether the driver plays its recording:
// the name is read at that moment, never taken from the last command.
enum class PlayedNow {
    // The driver plays the dialog's recording; what was asked was done.
    kThisRecording,
    // It plays another one, or none: nothing was read or asked of it.
    kOtherRecording,
    // The link is not open, or the driver could not be read: nothing done.
    kUnknown,
};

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
    // point of recording: its name, then its time, then its position, one
    // hold of its mutex each. Anything but kThisRecording reads nothing into
    // time and position; once a wait has timed out, no other follows.
    virtual PlayedNow ReadPlayingPoint(const std::wstring &recording, DWORD &time,
                                       ULONGLONG &position) = 0;
    // Asks the driver to seek to the chapter's position, when it plays
    // recording, and restarts the previous-chapter steps from index 0.
    virtual PlayedNow SeekTo(const std::wstring &recording, const CChapterInfo &chapter) = 0;
    // The chapters chapterFile holds now: an empty list when there is none,
    // and with the problem when it could not be read whole.
    virtual CChapterRead ReadChapters(const std::wstring &chapterFile) = 0;
    // Writes the chapters of a dialog to its chapter file, with those that
    // another writer put there since the dialog read read from it; they
    // become the plug-in's chapters when that file belongs to the recording
    // played, and every list up on that file shows them. kNone when saved.
    virtual CProblem SaveChapters(const std::wstring &chapterFile, const CChapterData &chapters,
                                  const CChapterData &read) = 0;
    // Writes the chapters to path in a format that video tools read.
    virtual bool ExportChapters(const CChapterData &chapters, ExportFormat format,
                                const std::wstring &path) = 0;
    // Starts reading the chapter list at listPath into recording on the
    // worker; shown are the chapters the dialog lists, whose times and
    // positions, with the playing point when the driver plays recording at
    // the start (read here, on the host's thread), serve where the recording
    // has no clock. receiver hears of the end.
    // The state tells how far the read is and cancels it; null when the
    // import cannot start.
    virtual std::shared_ptr<CJobState> StartImport(const std::wstring &listPath,
                                                   const std::wstring &recording,
                                                   const CChapterData &shown,
                                                   CImportReceiver &receiver) = 0;
    // A dialog closes: its imports are cancelled and the worker joined.
    virtual void StopImports() = 0;
    // Which chapters are skipped, for the rows drawn grey; null: none. It
    // lives as long as the owner.
    virtual const CSkipRule *SkipRule() const { return nullptr; }
};
