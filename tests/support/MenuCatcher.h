// While it lives, the popup menu that the code under test tracks on this
// thread is found, its items and where it opened are recorded, and then, as
// the user would with the keyboard, the item at index pick is chosen or, for
// -1, the menu is closed without a choice. Made with keys instead, it presses
// those keys as the user does: each goes to the window with the focus,
// through the thread's queue, where the menu's own loop finds it. A step
// given first runs once the menu is up, before the choice or the keys (what
// the host does meanwhile). Menu mode that the thread is left in with no
// menu on screen (the keyboard's mode of a window's system menu, which a
// lone F10 or Alt enters) is ended, and recorded.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "support/KeyInput.h"

namespace testing_support {

class CMenuCatcher {
public:
    struct Item {
        std::wstring text;
        bool enabled;
    };

    explicit CMenuCatcher(int pick);
    explicit CMenuCatcher(const std::vector<WPARAM> &keys);
    explicit CMenuCatcher(const std::vector<KeyPress> &keys);
    CMenuCatcher(const std::function<void()> &whileUp, int pick);
    virtual ~CMenuCatcher();
    CMenuCatcher(const CMenuCatcher &) = delete;
    CMenuCatcher &operator=(const CMenuCatcher &) = delete;

    int Count() const { return m_Count; }
    const std::vector<Item> &Items() const { return m_Items; }
    // The menu window's top-left corner, in screen coordinates.
    POINT Corner() const { return m_Corner; }
    // The window that had the focus while the menu was up.
    HWND FocusWhileUp() const { return m_FocusWhileUp; }
    // The thread was seen in menu mode with no menu up.
    bool SawMenuModeWithoutMenu() const { return m_fBareMenuMode; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void OnMenu(HWND hwnd);

    void OnNoMenu();

    int m_Pick;
    std::vector<KeyPress> m_Keys;
    std::function<void()> m_WhileUp;
    int m_BareTicks;
    bool m_fBareMenuMode;
    HWND m_FocusWhileUp;
    UINT_PTR m_Timer;
    int m_Count;
    HWND m_Seen;
    std::vector<Item> m_Items;
    POINT m_Corner;
    static CMenuCatcher *s_pActive;
};

}  // namespace testing_support
