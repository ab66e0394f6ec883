// What the dialogs ask of the commands that own them: the few operations
// they need, and nothing of their state.
#pragma once

#include <windows.h>

#include <memory>

#include "chapter/ChapterData.h"

class CDialogOwner {
public:
    virtual ~CDialogOwner() {}

    // The driver's time and position, for a chapter added at the playing
    // point: one hold of its mutex each, time first; a read that fails gives
    // 0. False, with nothing read, while the driver link is not open.
    virtual bool ReadPlayingPoint(DWORD &time, ULONGLONG &position) = 0;
    // Asks the driver to seek to the chapter's position and restarts the
    // previous-chapter steps from index 0.
    virtual void SeekTo(const CChapterInfo &chapter) = 0;
    // Takes over the chapters of the file just saved, in place of its own.
    virtual void ReplaceChapters(std::unique_ptr<CChapterData> chapters) = 0;
};
