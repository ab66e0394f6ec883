// The plug-in's dialogs from the keyboard, in a host whose plain message
// loop gives them no keyboard input of its own and whose shortcut keys fire
// for a key in any window: real key messages, posted to the focused control
// and delivered by the stand-in host's loop, one row per key and focus.
// (This program's tests run alone: another program activating a window on
// the shared display would take the focus away mid-row.)
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakedriver/FakeDriver.h"
#include "res/resource.h"
#include "support/Chapters.h"
#include "support/DialogDriver.h"
#include "support/HookCensus.h"
#include "support/KeyInput.h"
#include "support/TestFiles.h"
#include "testhost/TestHost.h"

using testing_support::KEY_PLAIN;
using testing_support::KEY_SHIFT;
using testing_support::KeyModifier;

namespace {

const int kOutside = -1;  // the focus is in none of the dialog's controls
const int kDialog = 0;    // the focus is on the dialog window itself
const int kAny = -2;      // whichever item the list selected when it took the focus

struct KeyRow {
    const char *what;
    int focus;
    WPARAM key;
    KeyModifier modifier;
    int select;            // item selected first, -1 for none
    const wchar_t *typed;  // the title box's text first
    int focusAfter;
    bool visibleAfter;
    int itemsAfter;
    int selectedAfter;
    const wchar_t *title0After;  // item 0's title, when there are items
};

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = testing_support::MakeTempFolder(L"keys");
        ASSERT_FALSE(m_Folder.empty());
        ASSERT_TRUE(m_Driver.Create());
        ASSERT_TRUE(m_Driver.SetFileName(L"C:\\rec\\show.ts"));
        ASSERT_TRUE(m_Driver.SetPosition(50000000, 0));
        m_Host.reset(new CTestHost);
        ASSERT_TRUE(m_Host->Load(CTestHost::FindBuiltPlugin(), m_Folder));
        ASSERT_TRUE(m_Census.Watch(m_Host->Module()));
        ASSERT_TRUE(m_Host->Start());
        ASSERT_TRUE(testing_support::WriteBytes(
            m_Folder + L"\\Chapter\\show.ini",
            testing_support::AnsiFile(
                testing_support::ChapterFileText({testing_support::Chapter(1000, 1, L"a"),
                                                  testing_support::Chapter(9000, 2, L"b")}))));
        m_Host->SetShortcuts([this](const MSG &msg) {
            if (msg.message != WM_KEYDOWN) return false;
            m_Shortcuts.push_back(msg.wParam);
            return true;
        });
        ::ShowWindow(Main(), SW_SHOW);
        ActivateMain();
    }
    void TearDown() override {
        m_Host.reset();
        m_Driver.Destroy();
        testing_support::RemoveTree(m_Folder);
    }

    HWND Main() const { return m_Host->MainWindow(); }
    void ActivateMain() {
        ::SetForegroundWindow(Main());
        ::SetActiveWindow(Main());
        ::SetFocus(Main());
        m_Host->PumpMessages();
    }
    HWND FindDialog(int listId) const {
        for (HWND owned : m_Host->OwnedWindows())
            if (::GetDlgItem(owned, listId) != nullptr) return owned;
        return nullptr;
    }
    // Shows the dialog afresh with the chapter file's two chapters.
    HWND ShowAfresh(int command, int listId) {
        HWND dialog = FindDialog(listId);
        if (dialog != nullptr && ::IsWindowVisible(dialog)) m_Host->Command(command);
        m_Host->Command(command);
        m_Host->PumpMessages();
        return FindDialog(listId);
    }
    // Shows the dialog afresh, gives row.focus the focus, selects, types,
    // presses the row's key through the host's loop and checks the rows'
    // expectations.
    void RunRow(const KeyRow &row, int command, int listId);
    static int FocusIn(HWND dialog) {
        const HWND focus = ::GetFocus();
        if (focus == dialog) return kDialog;
        return focus != nullptr && ::IsChild(dialog, focus) ? ::GetDlgCtrlID(focus) : kOutside;
    }

    std::wstring m_Folder;
    CFakeDriver m_Driver;
    CHookCensus m_Census;
    std::unique_ptr<CTestHost> m_Host;
    std::vector<WPARAM> m_Shortcuts;
};

void KeyboardTest::RunRow(const KeyRow &row, int command, int listId) {
    const HWND dialog = ShowAfresh(command, listId);
    const HWND list = ::GetDlgItem(dialog, listId);
    ::SetFocus(::GetDlgItem(dialog, row.focus));
    if (row.select >= 0)
        dialog_driver::Select(list, row.select);
    else
        dialog_driver::ClearSelection(list);
    ::SetDlgItemTextW(dialog, IDC_TITLE, row.typed);
    m_Shortcuts.clear();
    testing_support::PostKey(row.key, row.modifier);
    m_Host->PumpMessages();
    const std::vector<dialog_driver::Row> items = dialog_driver::Rows(list);
    EXPECT_EQ(row.focusAfter, FocusIn(dialog));
    EXPECT_EQ(row.visibleAfter, ::IsWindowVisible(dialog) != FALSE);
    EXPECT_EQ(row.itemsAfter, static_cast<int>(items.size()));
    if (row.selectedAfter != kAny) {
        EXPECT_EQ(row.selectedAfter, dialog_driver::SelectedItem(list));
    }
    EXPECT_EQ(row.title0After, items.empty() ? std::wstring() : items[0].title);
    EXPECT_TRUE(m_Shortcuts.empty()) << "a key for the dialog reached the host's shortcuts";
}

TEST_F(KeyboardTest, EditDialogKeysByFocus) {
    ASSERT_EQ(1, m_Host->Enable(true));
    const KeyRow rows[] = {
        {"Tab in the list", IDC_CHAPTER_LIST, VK_TAB, KEY_PLAIN, -1, L"", IDC_ADD, true, 2, kAny,
         L"a"},
        {"Shift+Tab on 追加", IDC_ADD, VK_TAB, KEY_SHIFT, -1, L"", IDC_CHAPTER_LIST, true, 2, kAny,
         L"a"},
        {"Tab on キャンセル goes round to the list", IDCANCEL, VK_TAB, KEY_PLAIN, -1, L"",
         IDC_CHAPTER_LIST, true, 2, kAny, L"a"},
        {"Tab in the title box", IDC_TITLE, VK_TAB, KEY_PLAIN, 0, L"a", IDC_SET, true, 2, 0, L"a"},
        {"Down in the list", IDC_CHAPTER_LIST, VK_DOWN, KEY_PLAIN, 0, L"", IDC_CHAPTER_LIST, true,
         2, 1, L"a"},
        {"Up in the list", IDC_CHAPTER_LIST, VK_UP, KEY_PLAIN, 1, L"", IDC_CHAPTER_LIST, true, 2, 0,
         L"a"},
        {"Escape in the list closes as the close box does", IDC_CHAPTER_LIST, VK_ESCAPE, KEY_PLAIN,
         0, L"", kOutside, false, 0, -1, L""},
        {"Escape on 追加", IDC_ADD, VK_ESCAPE, KEY_PLAIN, -1, L"", kOutside, false, 0, -1, L""},
        {"Enter in the title box sets the title", IDC_TITLE, VK_RETURN, KEY_PLAIN, 0, L"新題",
         IDC_TITLE, true, 2, 0, L"新題"},
        {"Enter in the title box with nothing selected", IDC_TITLE, VK_RETURN, KEY_PLAIN, -1,
         L"新題", IDC_TITLE, true, 2, -1, L"a"},
        {"Enter on 追加 adds", IDC_ADD, VK_RETURN, KEY_PLAIN, -1, L"", IDC_ADD, true, 3, 2, L"a"},
        {"Enter on 削除 deletes", IDC_DELETE, VK_RETURN, KEY_PLAIN, 0, L"", IDC_DELETE, true, 1, 0,
         L"b"},
        {"Enter on 設定 sets the title", IDC_SET, VK_RETURN, KEY_PLAIN, 1, L"x", IDC_SET, true, 2,
         1, L"a"},
        {"Enter on キャンセル closes", IDCANCEL, VK_RETURN, KEY_PLAIN, -1, L"", kOutside, false, 0,
         -1, L""},
        {"Enter on 保存 saves and closes", IDOK, VK_RETURN, KEY_PLAIN, -1, L"", kOutside, false, 0,
         -1, L""},
        {"Enter in the list keeps the dialog and its chapters", IDC_CHAPTER_LIST, VK_RETURN,
         KEY_PLAIN, 0, L"", IDC_CHAPTER_LIST, true, 2, 0, L"a"},
        {"Space on 追加 presses it", IDC_ADD, VK_SPACE, KEY_PLAIN, -1, L"", IDC_ADD, true, 3, 2,
         L"a"},
        {"N on 追加 is no host shortcut", IDC_ADD, 'N', KEY_PLAIN, -1, L"", IDC_ADD, true, 2, kAny,
         L"a"},
        {"N in the title box is typed", IDC_TITLE, 'N', KEY_PLAIN, -1, L"", IDC_TITLE, true, 2,
         kAny, L"a"},
    };
    for (const KeyRow &row : rows) {
        SCOPED_TRACE(row.what);
        RunRow(row, 3, IDC_CHAPTER_LIST);
    }
}

TEST_F(KeyboardTest, SelectDialogKeysByFocus) {
    ASSERT_EQ(1, m_Host->Enable(true));
    const KeyRow rows[] = {
        {"Down in the list", IDC_SELECT_LIST, VK_DOWN, KEY_PLAIN, 0, L"", IDC_SELECT_LIST, true, 2,
         1, L"a"},
        {"Tab stays in the only control", IDC_SELECT_LIST, VK_TAB, KEY_PLAIN, 0, L"",
         IDC_SELECT_LIST, true, 2, 0, L"a"},
        {"Enter hides it", IDC_SELECT_LIST, VK_RETURN, KEY_PLAIN, 0, L"", kOutside, false, 0, -1,
         L""},
        {"Escape hides it", IDC_SELECT_LIST, VK_ESCAPE, KEY_PLAIN, 0, L"", kOutside, false, 0, -1,
         L""},
        {"N is no host shortcut", IDC_SELECT_LIST, 'N', KEY_PLAIN, -1, L"", IDC_SELECT_LIST, true,
         2, -1, L"a"},
        {"Space selects in the list and is no host shortcut", IDC_SELECT_LIST, VK_SPACE, KEY_PLAIN,
         -1, L"", IDC_SELECT_LIST, true, 2, 0, L"a"},
    };
    for (const KeyRow &row : rows) {
        SCOPED_TRACE(row.what);
        RunRow(row, 4, IDC_SELECT_LIST);
    }
}

// The edit dialog's default button is キャンセル, as its template has it: a
// push button that the keys focus wears the default frame while it has the
// focus, and the frame goes back to キャンセル once the focus is on a control
// that is no button, whichever way it got there, also after 保存 pressed by
// keys closed the dialog and a new show.
TEST_F(KeyboardTest, TheDefaultFrameFollowsTheFocusBackToCancel) {
    ASSERT_EQ(1, m_Host->Enable(true));
    const HWND dialog = ShowAfresh(3, IDC_CHAPTER_LIST);
    const auto tabTo = [this, dialog](int id) {
        for (int i = 0; i < 10 && FocusIn(dialog) != id; ++i) {
            testing_support::PostKey(VK_TAB);
            m_Host->PumpMessages();
        }
        ASSERT_EQ(id, FocusIn(dialog));
    };
    const auto clickList = [this, dialog] {
        dialog_driver::SingleClick(::GetDlgItem(dialog, IDC_CHAPTER_LIST), 0);
        m_Host->PumpMessages();
    };
    struct Step {
        const char *what;
        std::function<void()> act;
        int framed;
    } const steps[] = {
        {"shown", [] {}, IDCANCEL},
        {"Tab to 保存", [&] { tabTo(IDOK); }, IDOK},
        {"a click on the list", clickList, IDCANCEL},
        {"Tab to 設定", [&] { tabTo(IDC_SET); }, IDC_SET},
        {"a click in the title box",
         [this, dialog] {
             const HWND title = ::GetDlgItem(dialog, IDC_TITLE);
             ::SendMessageW(title, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
             ::SendMessageW(title, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
             m_Host->PumpMessages();
         },
         IDCANCEL},
        {"保存 by Tab and Enter, then a new show",
         [&] {
             tabTo(IDOK);
             testing_support::PostKey(VK_RETURN);
             m_Host->PumpMessages();
             ASSERT_FALSE(::IsWindowVisible(dialog));
             m_Host->Command(3);
             m_Host->PumpMessages();
             ASSERT_TRUE(::IsWindowVisible(dialog));
         },
         IDOK},
        {"then a click on the list", clickList, IDCANCEL},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        std::vector<int> framed;
        for (int id : {IDC_ADD, IDC_DELETE, IDC_SET, IDOK, IDCANCEL}) {
            const LRESULT code = ::SendDlgItemMessageW(dialog, id, WM_GETDLGCODE, 0, 0);
            if (code & DLGC_DEFPUSHBUTTON) framed.push_back(id);
        }
        EXPECT_EQ(std::vector<int>{step.framed}, framed);
    }
    // Enter on the list, where the frame is on キャンセル, still closes nothing.
    ASSERT_EQ(IDC_CHAPTER_LIST, FocusIn(dialog));
    testing_support::PostKey(VK_RETURN);
    m_Host->PumpMessages();
    EXPECT_TRUE(::IsWindowVisible(dialog));
}

// With the dialogs shown but not focused, every key is the host's as before.
TEST_F(KeyboardTest, KeysOutsideTheDialogsReachTheHost) {
    ASSERT_EQ(1, m_Host->Enable(true));
    ShowAfresh(3, IDC_CHAPTER_LIST);
    ShowAfresh(4, IDC_SELECT_LIST);
    for (WPARAM key :
         {WPARAM('N'), WPARAM(VK_TAB), WPARAM(VK_RETURN), WPARAM(VK_ESCAPE), WPARAM(VK_SPACE)}) {
        SCOPED_TRACE(key);
        std::vector<WPARAM> fired;
        ActivateMain();
        m_Shortcuts.clear();
        testing_support::PostKey(key, KEY_PLAIN, Main());
        m_Host->PumpMessages();
        fired = m_Shortcuts;
        EXPECT_EQ(std::vector<WPARAM>{key}, fired);
    }
    EXPECT_TRUE(::IsWindowVisible(FindDialog(IDC_CHAPTER_LIST)));
    EXPECT_TRUE(::IsWindowVisible(FindDialog(IDC_SELECT_LIST)));
}

// Creating the hidden dialogs leaves the focus and the active window where
// they were; a dialog takes the focus when it is shown: its list, or the
// control that had it when the dialog was hidden.
TEST_F(KeyboardTest, EnablingTakesNoFocusAndShowingDoes) {
    ActivateMain();
    ASSERT_EQ(1, m_Host->Enable(true));
    m_Host->PumpMessages();
    EXPECT_EQ(Main(), ::GetActiveWindow()) << "enabling changed the active window";
    EXPECT_EQ(Main(), ::GetFocus()) << "enabling took the focus";
    const HWND dialog = ShowAfresh(3, IDC_CHAPTER_LIST);
    EXPECT_EQ(IDC_CHAPTER_LIST, FocusIn(dialog));
    ::SetFocus(::GetDlgItem(dialog, IDC_TITLE));
    m_Host->Command(3);  // hides
    m_Host->Command(3);  // shows again
    m_Host->PumpMessages();
    EXPECT_EQ(IDC_TITLE, FocusIn(dialog));
}

// Whatever the plug-in hooks exists only while it is enabled.
TEST_F(KeyboardTest, TheHookLivesOnlyWhileEnabled) {
    struct Step {
        const char *what;
        void (*act)(CTestHost &);
        size_t live;
    } const steps[] = {
        {"started", [](CTestHost &) {}, 0},
        {"enabled", [](CTestHost &h) { h.Enable(true); }, 1},
        {"enabled again", [](CTestHost &h) { h.Enable(true); }, 1},
        {"disabled", [](CTestHost &h) { h.Enable(false); }, 0},
        {"disabled again", [](CTestHost &h) { h.Enable(false); }, 0},
        {"enabled, then finalised",
         [](CTestHost &h) {
             h.Enable(true);
             h.Finalize();
         },
         0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*m_Host);
        EXPECT_EQ(step.live, m_Census.Live());
    }
    EXPECT_EQ(2u, m_Census.Set()) << "each enable of a disabled plug-in hooks once";
}

TEST_F(KeyboardTest, UnloadingOrShuttingDownWhileEnabledLeavesNoHook) {
    for (bool shutDown : {false, true}) {
        SCOPED_TRACE(shutDown ? "host's shut-down" : "unload without TVTFinalize");
        m_Host.reset(new CTestHost);
        ASSERT_TRUE(m_Host->Load(CTestHost::FindBuiltPlugin(), m_Folder));
        ASSERT_TRUE(m_Census.Watch(m_Host->Module()));
        ASSERT_TRUE(m_Host->Start());
        ASSERT_EQ(1, m_Host->Enable(true));
        ASSERT_EQ(1u, m_Census.Live());
        if (shutDown)
            m_Host->ShutDown();
        else
            m_Host->Unload();
        EXPECT_FALSE(m_Host->IsLoaded());
        EXPECT_EQ(0u, m_Census.Live());
        // A hook left behind would now call into the unloaded module.
        MSG msg;
        ::PostThreadMessageW(::GetCurrentThreadId(), WM_KEYDOWN, 'N', 1);
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }
}

}  // namespace
