// What the two dialog commands need of a dialog: whether it is up, and to
// show it for a recording or hide it.
#pragma once

#include <string>

#include "report/Problem.h"

class CChapterView {
public:
    virtual ~CChapterView() {}

    virtual bool IsVisible() const = 0;
    // Shows the chapters of recording, kept in chapterFile.
    virtual void ShowRecording(const std::wstring &recording, const std::wstring &chapterFile) = 0;
    virtual void Hide() = 0;
    // Adds a chapter at the playing point to the chapters shown, unsaved,
    // unless one at the same time and position is there already.
    virtual void AddPlayingPoint() = 0;
    // The chapters of chapterFile have changed: a dialog showing them shows
    // them again.
    virtual void ChaptersChanged(const std::wstring &chapterFile) = 0;
};

// Where the pickup says that a list beside the recording could not be taken
// in: once for each version of the list.
class CPickupNotice {
public:
    virtual ~CPickupNotice() {}
    virtual void ListNotTaken(const std::wstring &listPath, const CProblem &problem) = 0;
};
