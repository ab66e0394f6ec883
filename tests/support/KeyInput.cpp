#include "support/KeyInput.h"

namespace testing_support {

namespace {

void SetShift(bool down) {
    BYTE state[256] = {};
    ::GetKeyboardState(state);
    state[VK_SHIFT] = state[VK_LSHIFT] = down ? 0x80 : 0;
    ::SetKeyboardState(state);
}

}  // namespace

void PostKey(WPARAM vk, KeyModifier modifier, HWND target) {
    const HWND hwnd = target != nullptr ? target : ::GetFocus();
    SetShift(modifier == KEY_SHIFT);
    const LPARAM scan =
        static_cast<LPARAM>(::MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_VSC)) << 16;
    // F10 is a system key: the system queues it as WM_SYSKEYDOWN and
    // WM_SYSKEYUP, Alt held or not.
    const bool system = vk == VK_F10;
    ::PostMessageW(hwnd, system ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, scan | 1);
    ::PostMessageW(hwnd, system ? WM_SYSKEYUP : WM_KEYUP, vk, scan | 1 | (1u << 30) | (1u << 31));
}

void ReleaseModifiers() { SetShift(false); }

}  // namespace testing_support
