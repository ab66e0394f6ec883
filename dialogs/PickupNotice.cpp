/*
 * Builds the message from the list's path and the problem, then shows it as a warning box.
 */
#include "dialogs/PickupNotice.h"

#include "dialogs/Messages.h"

void CPickupNoticeBox::ListNotTaken(const std::wstring &listPath, const CProblem &problem) {
    const std::wstring text = PickupFailedMessage(listPath, problem);
    ::MessageBoxW(m_hwndOwner, text.c_str(), kPickupCaption, MB_OK | MB_ICONWARNING);
}
