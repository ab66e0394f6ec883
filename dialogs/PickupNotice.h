// Says, in a box owned by the host's main window, what the pickup of a list
// beside the recording could not do.
#pragma once

#include <windows.h>

#include "pickup/PickupNotice.h"

class CPickupNoticeBox : public CPickupNotice {
public:
    void SetOwner(HWND hwndOwner) { m_hwndOwner = hwndOwner; }
    // Nothing of this object is touched once the box is up: the host may
    // switch the plug-in off or unload it in the box's loop.
    void ListNotTaken(const std::wstring &listPath, const CProblem &problem) override;
    void ChaptersNotSaved(const std::wstring &chapterFile, const CProblem &problem) override;
    void ListLeftOut(const std::wstring &listPath, const std::wstring &chapterFile) override;

private:
    HWND m_hwndOwner = nullptr;
};
