// What the two dialog commands need of a dialog: whether it is up, and to
// show it for a recording or hide it.
#pragma once

#include <windows.h>

#include <string>

#include "chapter/ChapterData.h"
#include "report/Problem.h"

class CChapterView {
public:
    virtual ~CChapterView() {}

    virtual bool IsVisible() const = 0;
    // Shows the chapters of recording, kept in chapterFile.
    virtual void ShowRecording(const std::wstring &recording, const std::wstring &chapterFile) = 0;
    virtual void Hide() = 0;
    // The recording whose chapters it shows is this one.
    virtual bool Shows(const std::wstring &recording) const = 0;
    // The user may have changes to chapterFile in it not saved yet: it is up
    // on that file and lets the user edit.
    virtual bool HoldsEditsOf(const std::wstring & /*chapterFile*/) const { return false; }
    // Adds the chapter made at the playing point to the chapters shown,
    // unsaved, unless one at its time is there already.
    virtual void AddPlayingPoint(const CChapterInfo &chapter) = 0;
    // The chapters of chapterFile have changed: a dialog showing them shows
    // them again.
    virtual void ChaptersChanged(const std::wstring &chapterFile) = 0;
    // A dialog up whose chapter file changed on disk since it read it (a
    // program beside the plug-in wrote it) reads it again.
    virtual void CatchUp() = 0;
    // The add command could not save into the chapter file: says why, in a
    // box owned by owner, as no dialog need be up.
    virtual void ShowAddFailed(HWND owner, const CProblem &problem) = 0;
    // Skipping was turned on or off, or its titles changed: the rows are
    // drawn again.
    virtual void SkipRuleChanged() {}
};
