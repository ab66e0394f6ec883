/*
 * Drives a popup menu from a thread timer, whose callback the menu's own modal loop dispatches
 * while the call that tracks the menu has yet to return. Each tick reaches the one catcher in
 * s_pActive, so two must not live at once. A new popup is recorded first, then the optional step
 * runs, then the choice or the keys follow.
 */
#include "support/MenuCatcher.h"

#include "support/KeyInput.h"
#include "testhost/SystemWindows.h"

namespace testing_support {

CMenuCatcher *CMenuCatcher::s_pActive = nullptr;

CMenuCatcher::CMenuCatcher(int pick)
    : m_Pick(pick),
      m_BareTicks(0),
      m_fBareMenuMode(false),
      m_FocusWhileUp(nullptr),
      m_Timer(0),
      m_Count(0),
      m_Seen(nullptr),
      m_Corner() {
    s_pActive = this;
    // A timer without a window gets its id from the system, and the destructor needs that id to
    // kill it.
    m_Timer = ::SetTimer(nullptr, 0, 20, OnTimer);
}

CMenuCatcher::CMenuCatcher(const std::vector<WPARAM> &keys) : CMenuCatcher(-1) {
    for (const WPARAM vk : keys) m_Keys.push_back({vk, KEY_PLAIN});
}

CMenuCatcher::CMenuCatcher(const std::vector<KeyPress> &keys) : CMenuCatcher(-1) { m_Keys = keys; }

CMenuCatcher::CMenuCatcher(const std::function<void()> &whileUp, int pick) : CMenuCatcher(pick) {
    m_WhileUp = whileUp;
}

CMenuCatcher::~CMenuCatcher() {
    ::KillTimer(nullptr, m_Timer);
    s_pActive = nullptr;
}

void CALLBACK CMenuCatcher::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (s_pActive == nullptr) return;
    const HWND menu = system_windows::FindPopupMenu();
    if (menu != nullptr)
        s_pActive->OnMenu(menu);
    else
        s_pActive->OnNoMenu();
}

// A few ticks, so that a menu just closing is not taken for one.
void CMenuCatcher::OnNoMenu() {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    const bool menuMode = ::GetGUIThreadInfo(::GetCurrentThreadId(), &info) &&
                          (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) != 0;
    // Five ticks in a row, about 100 ms, are needed; one tick outside menu mode starts the count
    // again.
    m_BareTicks = menuMode ? m_BareTicks + 1 : 0;
    if (m_BareTicks < 5) return;
    m_fBareMenuMode = true;
    m_BareTicks = 0;
    ::EndMenu();
}

void CMenuCatcher::OnMenu(HWND hwnd) {
    if (hwnd == m_Seen) {
        // Still up a tick later: the choice did not close it (a grayed item).
        ::EndMenu();
        return;
    }
    m_Seen = hwnd;
    // The count adds up over all menus, while the items, corner and focus describe the latest one.
    ++m_Count;
    m_Items.clear();
    for (const system_windows::MenuItem &item : system_windows::PopupMenuItems(hwnd))
        m_Items.push_back({item.text, item.enabled});
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    m_Corner.x = rc.left;
    m_Corner.y = rc.top;
    m_FocusWhileUp = ::GetFocus();
    if (m_WhileUp) {
        const std::function<void()> step = m_WhileUp;
        // Cleared before the call, so the step runs for one menu only, even if it pumps messages
        // and another tick arrives meanwhile.
        m_WhileUp = nullptr;
        step();
        // The step may have closed the menu.
        if (!::IsWindow(hwnd) || !::IsWindowVisible(hwnd)) return;
    }
    if (m_Keys.empty()) {
        system_windows::ChooseMenuItem(hwnd, m_Pick);
        return;
    }
    for (const KeyPress &key : m_Keys) PostKey(key.vk, key.modifier);
}

}  // namespace testing_support
