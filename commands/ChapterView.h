// What the two dialog commands need of a dialog: whether it is up, and to
// show it for a chapter file or hide it.
#pragma once

#include <string>

class CChapterView {
public:
    virtual ~CChapterView() {}

    virtual bool IsVisible() const = 0;
    // Shows the chapters of chapterFile (empty: none).
    virtual void ShowFile(const std::wstring &chapterFile) = 0;
    virtual void Hide() = 0;
};
