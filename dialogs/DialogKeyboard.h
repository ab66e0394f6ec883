// Keyboard input for the plug-in's dialogs. The host's message loop gives
// keyboard messages to the dialog manager only for its own dialogs, and lets
// its shortcut keys fire for a key in any window unless the focused control
// asks for characters or arrows: without this, Tab, Enter, Escape and the
// arrows do nothing in our dialogs, and a key meant for a button of ours runs
// a host command instead.
//
// While installed, a message hook on the installing thread (the host's
// user-interface thread) takes each key message meant for one of the
// dialogs as the host's loop retrieves it, hands it to that dialog, and
// leaves the host a WM_NULL in its place. Keys for every other window pass
// untouched, and so does every key while a menu is up: the menu's own loop
// reads them, and they are the menu's, to the key's release after the menu
// closed.
#pragma once

#include <windows.h>

#include <bitset>

#include "win/Resource.h"

class CChapterDialog;

class CDialogKeyboard {
public:
    enum { MAX_DIALOGS = 2 };

    CDialogKeyboard();
    virtual ~CDialogKeyboard();
    CDialogKeyboard(const CDialogKeyboard &) = delete;
    CDialogKeyboard &operator=(const CDialogKeyboard &) = delete;

    // Serves these dialogs (null entries are skipped) from now on. Installs
    // the hook once; false when the system refused it.
    bool Install(CChapterDialog *pFirst, CChapterDialog *pSecond);
    // Removes the hook; nothing of this object is called afterwards.
    void Remove();
    bool IsInstalled() const { return m_hHook.is_valid(); }

    // True when msg was meant for one of the dialogs and has been handled.
    bool Translate(MSG &msg);

private:
    static LRESULT CALLBACK GetMessageProc(int code, WPARAM wParam, LPARAM lParam);
    CChapterDialog *DialogOf(HWND hwnd) const;
    // True for the release of a key whose press the menu took.
    bool IsMenusRelease(const MSG &msg, bool menuUp);

    win::unique_hook m_hHook;
    CChapterDialog *m_pDialogs[MAX_DIALOGS];
    // The keys pressed while a menu was up and not yet released.
    std::bitset<256> m_MenuKeys;
    // The hook procedure has no data of its own: the one installed object.
    static CDialogKeyboard *s_pInstalled;
};
