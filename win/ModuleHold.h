// Keeps this module loaded while a modal loop of its own runs on the host's
// thread. Inside such a loop (a message box, a dialog box, a file dialog, a
// popup menu) the host may finalise the plug-in and free the DLL; the loop
// then returns into this module's code, which must still be there. The
// objects of the plug-in may be gone by then: code after the loop checks
// that they live before it touches them.
//
// The reference is given back once the thread is out of this module's code:
// a window of a system class is made on the thread, and a thread of this
// module's own closes it by a message, which the host's thread handles only
// when it next asks for messages, inside the system's or the host's code
// (or inside another modal loop of ours, which holds a reference of its
// own); then that thread frees the module and ends, without returning into
// it (FreeLibraryAndExitThread). Code of ours between the end of the loop and
// the return to the host must not ask for messages.
//
// A host that frees the DLL without finalising the plug-in inside such a
// loop leaves that thread of ours to unload it, away from the host's thread
// that owns the plug-in's windows and hook: the detach then has the host's
// thread drop the plug-in (plugin/Exports.cpp).
#pragma once

#include <windows.h>

namespace win {

class CModuleHold {
public:
    CModuleHold();
    ~CModuleHold();
    CModuleHold(const CModuleHold &) = delete;
    CModuleHold &operator=(const CModuleHold &) = delete;

    // Whether a reference is held (false when the system refused one: the
    // loop then runs as it would without).
    bool Holds() const { return m_Module != nullptr; }

private:
    HMODULE m_Module;
};

// MessageBoxW, with the module held while the box is up.
int ModalBox(HWND owner, const wchar_t *text, const wchar_t *caption, UINT type);

}  // namespace win
