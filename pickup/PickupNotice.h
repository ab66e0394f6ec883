// What the pickup tells the user: the dialogs say it in words, the pickup
// only hands over the facts. Each is said once: for a version of a list, or
// for the chapter file it could not write.
#pragma once

#include <windows.h>

#include <string>

#include "report/Problem.h"

class CPickupNotice {
public:
    virtual ~CPickupNotice() {}
    // The list was read and refused for what it holds.
    virtual void ListNotTaken(const std::wstring &listPath, const CProblem &problem) = 0;
    // The list's chapters could not be saved into chapterFile, for the
    // problem's reason. The pickup tries again by itself, without a word.
    virtual void ChaptersNotSaved(const std::wstring &chapterFile, const CProblem &problem) = 0;
    // A new version of a list whose chapters the pickup saved was left out:
    // the user has changed chapterFile since.
    virtual void ListLeftOut(const std::wstring &listPath, const std::wstring &chapterFile) = 0;
};
