#include "support/MenuCatcher.h"

#include "support/KeyInput.h"
#include "testhost/SystemWindows.h"

namespace testing_support {

CMenuCatcher *CMenuCatcher::s_pActive = nullptr;

CMenuCatcher::CMenuCatcher(int pick)
    : m_Pick(pick),
      m_FocusWhileUp(nullptr),
      m_Timer(0),
      m_Count(0),
      m_Seen(nullptr),
      m_Corner() {
    s_pActive = this;
    m_Timer = ::SetTimer(nullptr, 0, 20, OnTimer);
}

CMenuCatcher::CMenuCatcher(const std::vector<WPARAM> &keys) : CMenuCatcher(-1) { m_Keys = keys; }

CMenuCatcher::~CMenuCatcher() {
    ::KillTimer(nullptr, m_Timer);
    s_pActive = nullptr;
}

void CALLBACK CMenuCatcher::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (s_pActive == nullptr) return;
    const HWND menu = system_windows::FindPopupMenu();
    if (menu != nullptr) s_pActive->OnMenu(menu);
}

void CMenuCatcher::OnMenu(HWND hwnd) {
    if (hwnd == m_Seen) {
        // Still up a tick later: the choice did not close it (a grayed item).
        ::EndMenu();
        return;
    }
    m_Seen = hwnd;
    ++m_Count;
    m_Items.clear();
    for (const system_windows::MenuItem &item : system_windows::PopupMenuItems(hwnd))
        m_Items.push_back({item.text, item.enabled});
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    m_Corner.x = rc.left;
    m_Corner.y = rc.top;
    m_FocusWhileUp = ::GetFocus();
    if (m_Keys.empty()) {
        system_windows::ChooseMenuItem(hwnd, m_Pick);
        return;
    }
    for (const WPARAM key : m_Keys) PostKey(key);
}

}  // namespace testing_support
