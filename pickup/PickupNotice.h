// What the pickup tells the user: the dialogs say it in words, the pickup
// only hands over the facts.
#pragma once

#include <windows.h>

#include <string>

#include "report/Problem.h"

// Where the pickup says that a list beside the recording could not be taken
// in: once for each version of the list.
class CPickupNotice {
public:
    virtual ~CPickupNotice() {}
    virtual void ListNotTaken(const std::wstring &listPath, const CProblem &problem) = 0;
};
