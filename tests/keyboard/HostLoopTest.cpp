// The stand-in host's plain message loop: the dialog manager only for the
// host's own dialogs, and its shortcut keys for a key in any window unless
// that window asks for characters or arrows.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "plugin/Globals.h"
#include "res/resource.h"
#include "support/KeyInput.h"
#include "support/TestFiles.h"
#include "testhost/TestHost.h"

namespace {

// True only for WM_INITDIALOG, which lets the system set the initial focus. WM_COMMAND is left
// unhandled, so pressing a button changes nothing and a row sees just what the message loop did
// with the key.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// A modeless dialog owned by the host's main window, made from the edit
// dialog's template with a procedure that does nothing: a plug-in's dialog,
// or, once registered, one of the host's own.
class HostLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Dialog = ::CreateDialogParamW(g_hInstance, MAKEINTRESOURCEW(IDD_CHAPTER_EDIT),
                                        m_Host.MainWindow(), PlainDialogProc, 0);
        ASSERT_NE(nullptr, m_Dialog);
        ::ShowWindow(m_Host.MainWindow(), SW_SHOW);
        ::ShowWindow(m_Dialog, SW_SHOW);
        // Claims and records four keys only. Tab and Down return false, so their rows expect no
        // shortcut whichever window has the focus.
        m_Host.SetShortcuts([this](const MSG &msg) {
            // Key-downs alone count, so a key-up or character message of the same press cannot add
            // a second entry.
            if (msg.message != WM_KEYDOWN) return false;
            for (WPARAM key :
                 {WPARAM(VK_SPACE), WPARAM('N'), WPARAM(VK_ESCAPE), WPARAM(VK_RETURN)}) {
                if (msg.wParam == key) {
                    m_Fired.push_back(key);
                    return true;
                }
            }
            return false;
        });
        testing_support::PumpMessages();
    }
    // Runs before the fixture's members are destroyed, so the dialog goes while m_Host, whose main
    // window owns it, still exists.
    void TearDown() override {
        testing_support::ReleaseModifiers();
        ::DestroyWindow(m_Dialog);
    }

    HWND m_Dialog = nullptr;
    CTestHost m_Host;
    // Keys the shortcut filter claimed, emptied before each row's key is posted.
    std::vector<WPARAM> m_Fired;
};

TEST_F(HostLoopTest, KeysGoToTheDialogManagerOnlyForTheHostsOwnDialogs) {
    struct Row {
        const char *what;
        // Decides who handles Tab: from IDC_ADD the focus stays put when this is false and moves
        // on to IDC_DELETE when it is true.
        bool ownDialog;
        int focus;
        WPARAM key;
        testing_support::KeyModifier modifier;
        int focusAfter;
        bool shortcut;
        const wchar_t *titleAfter;
    } const rows[] = {
        {"plug-in dialog, Tab on a button", false, IDC_ADD, VK_TAB, testing_support::KEY_PLAIN,
         IDC_ADD, false, L""},
        {"plug-in dialog, Shift+Tab on a button", false, IDC_DELETE, VK_TAB,
         testing_support::KEY_SHIFT, IDC_DELETE, false, L""},
        {"plug-in dialog, Down in the list", false, IDC_CHAPTER_LIST, VK_DOWN,
         testing_support::KEY_PLAIN, IDC_CHAPTER_LIST, false, L""},
        {"plug-in dialog, Space on a button fires the host's shortcut", false, IDC_ADD, VK_SPACE,
         testing_support::KEY_PLAIN, IDC_ADD, true, L""},
        {"plug-in dialog, Enter on a button fires the host's shortcut", false, IDC_SET, VK_RETURN,
         testing_support::KEY_PLAIN, IDC_SET, true, L""},
        {"plug-in dialog, Escape on a button fires the host's shortcut", false, IDOK, VK_ESCAPE,
         testing_support::KEY_PLAIN, IDOK, true, L""},
        {"plug-in dialog, N in the title box is held back and typed", false, IDC_TITLE, 'N',
         testing_support::KEY_PLAIN, IDC_TITLE, false, L"n"},
        {"plug-in dialog, Space in the list is held back", false, IDC_CHAPTER_LIST, VK_SPACE,
         testing_support::KEY_PLAIN, IDC_CHAPTER_LIST, false, L""},
        {"host's dialog, Tab on a button", true, IDC_ADD, VK_TAB, testing_support::KEY_PLAIN,
         IDC_DELETE, false, L""},
        {"host's dialog, Shift+Tab on a button", true, IDC_DELETE, VK_TAB,
         testing_support::KEY_SHIFT, IDC_ADD, false, L""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Every row starts unregistered, so a registration made for one row cannot carry over into
        // the next.
        m_Host.RemoveOwnDialog(m_Dialog);
        if (row.ownDialog) m_Host.AddOwnDialog(m_Dialog);
        ::SetDlgItemTextW(m_Dialog, IDC_TITLE, L"");
        m_Fired.clear();
        ::SetFocus(::GetDlgItem(m_Dialog, row.focus));
        // No window is passed, so the focus has to be set before this call.
        testing_support::PostKey(row.key, row.modifier);
        // The host's own loop, which is what the test exercises; SetUp used the support library's
        // pump instead.
        m_Host.PumpMessages();
        // A Shift still held would turn the next row's Tab into Shift+Tab.
        testing_support::ReleaseModifiers();
        const HWND focusAfter = ::GetFocus();
        WCHAR title[32] = {};
        ::GetDlgItemTextW(m_Dialog, IDC_TITLE, title, 32);
        EXPECT_EQ(::GetDlgItem(m_Dialog, row.focusAfter), focusAfter);
        // The exact count also fails a key that fired twice. N in the title box must give 0
        // although the filter would claim it.
        EXPECT_EQ(row.shortcut ? 1u : 0u, m_Fired.size());
        // N without Shift arrives as a lower-case character, hence "n" in that row and an empty
        // title in the others.
        EXPECT_STREQ(row.titleAfter, title);
        EXPECT_TRUE(::IsWindowVisible(m_Dialog));
    }
}

}  // namespace
