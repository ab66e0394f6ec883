// What the two dialog commands need of a dialog: whether it is up, and to
// show it for a recording or hide it.
#pragma once

#include <string>

class CChapterView {
public:
    virtual ~CChapterView() {}

    virtual bool IsVisible() const = 0;
    // Shows the chapters of recording, kept in chapterFile.
    virtual void ShowRecording(const std::wstring &recording, const std::wstring &chapterFile) = 0;
    virtual void Hide() = 0;
};
