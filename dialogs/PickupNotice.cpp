#include "dialogs/PickupNotice.h"

#include "dialogs/Messages.h"

namespace {

void Say(HWND owner, const std::wstring &text) {
    ::MessageBoxW(owner, text.c_str(), kPickupCaption, MB_OK | MB_ICONWARNING);
}

}  // namespace

void CPickupNoticeBox::ListNotTaken(const std::wstring &listPath, const CProblem &problem) {
    Say(m_hwndOwner, PickupFailedMessage(listPath, problem));
}

void CPickupNoticeBox::ChaptersNotSaved(const std::wstring &chapterFile, const CProblem &problem) {
    Say(m_hwndOwner, PickupNotSavedMessage(chapterFile, problem));
}

void CPickupNoticeBox::ListLeftOut(const std::wstring &listPath, const std::wstring &chapterFile) {
    Say(m_hwndOwner, PickupLeftOutMessage(listPath, chapterFile));
}
