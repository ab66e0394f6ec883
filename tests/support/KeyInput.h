// Key presses as the system queues them: posted to the window with the
// keyboard focus, so that whatever message loop runs next delivers them.
#pragma once

#include <windows.h>

namespace testing_support {

enum KeyModifier { KEY_PLAIN, KEY_SHIFT };

// Posts WM_KEYDOWN and WM_KEYUP (for F10, a system key, WM_SYSKEYDOWN and
// WM_SYSKEYUP) for vk, with its scan code, to target, or
// to the focus window when target is null. With KEY_SHIFT the thread's
// key state shows Shift held until ReleaseModifiers.
void PostKey(WPARAM vk, KeyModifier modifier = KEY_PLAIN, HWND target = nullptr);
void ReleaseModifiers();

// One press of a key, for a list of them.
struct KeyPress {
    WPARAM vk;
    KeyModifier modifier;
};

}  // namespace testing_support
