/*
 * A hook on the current thread sees sent messages before the window procedure does and tallies the
 * WM_NOTIFY codes bound for the target. The hook procedure reaches the tally through a static
 * pointer, so one catcher may live at a time.
 */
#include "support/NotifyCatcher.h"

namespace testing_support {

CNotifyCatcher *CNotifyCatcher::s_pActive = nullptr;

CNotifyCatcher::CNotifyCatcher(HWND target) : m_Target(target), m_hHook(nullptr) {
    s_pActive = this;
    m_hHook = ::SetWindowsHookExW(WH_CALLWNDPROC, OnCall, nullptr, ::GetCurrentThreadId());
}

CNotifyCatcher::~CNotifyCatcher() {
    if (m_hHook != nullptr) ::UnhookWindowsHookEx(m_hHook);
    s_pActive = nullptr;
}

int CNotifyCatcher::Count(UINT code) const {
    const auto found = m_Counts.find(code);
    // Looking up with find keeps an unseen code from adding an entry.
    return found == m_Counts.end() ? 0 : found->second;
}

LRESULT CALLBACK CNotifyCatcher::OnCall(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT *pCall = reinterpret_cast<const CWPSTRUCT *>(lParam);
    if (code == HC_ACTION && s_pActive != nullptr && pCall->hwnd == s_pActive->m_Target &&
        pCall->message == WM_NOTIFY && pCall->lParam != 0)
        ++s_pActive->m_Counts[reinterpret_cast<const NMHDR *>(pCall->lParam)->code];
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace testing_support
