#include "support/MenuCatcher.h"

namespace testing_support {

CMenuCatcher *CMenuCatcher::s_pActive = nullptr;

CMenuCatcher::CMenuCatcher(int pick) : m_Pick(pick), m_Timer(0), m_Count(0), m_Seen(nullptr), m_Corner() {
    s_pActive = this;
    m_Timer = ::SetTimer(nullptr, 0, 20, OnTimer);
}

CMenuCatcher::~CMenuCatcher() {
    ::KillTimer(nullptr, m_Timer);
    s_pActive = nullptr;
}

void CALLBACK CMenuCatcher::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (s_pActive != nullptr)
        ::EnumThreadWindows(::GetCurrentThreadId(), OnWindow, reinterpret_cast<LPARAM>(s_pActive));
}

BOOL CALLBACK CMenuCatcher::OnWindow(HWND hwnd, LPARAM lParam) {
    CMenuCatcher *pThis = reinterpret_cast<CMenuCatcher *>(lParam);
    WCHAR cls[32] = {};
    ::GetClassNameW(hwnd, cls, 32);
    if (lstrcmpW(cls, L"#32768") != 0 || !::IsWindowVisible(hwnd)) return TRUE;
    if (hwnd == pThis->m_Seen) {
        // Still up a tick later: the choice did not close it (a grayed item).
        ::EndMenu();
        return FALSE;
    }
    pThis->m_Seen = hwnd;
    ++pThis->m_Count;
    const HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(hwnd, MN_GETHMENU, 0, 0));
    pThis->m_Items.clear();
    const int count = menu != nullptr ? ::GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        WCHAR text[256] = {};
        ::GetMenuStringW(menu, i, text, 256, MF_BYPOSITION);
        const UINT state = ::GetMenuState(menu, i, MF_BYPOSITION);
        pThis->m_Items.push_back({text, (state & (MF_GRAYED | MF_DISABLED)) == 0});
    }
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    pThis->m_Corner.x = rc.left;
    pThis->m_Corner.y = rc.top;
    if (pThis->m_Pick < 0) {
        ::PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    } else {
        for (int i = 0; i <= pThis->m_Pick; ++i) ::PostMessageW(hwnd, WM_KEYDOWN, VK_DOWN, 0);
        ::PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
    }
    return FALSE;
}

}  // namespace testing_support
