// The stand-in host does what the real host does with a plug-in: start-up
// and its refusals, the enable answer, the plain message loop with its
// shortcut keys, and the order of shut-down.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plugin/Globals.h"
#include "res/resource.h"
#include "support/KeyInput.h"
#include "support/TestFiles.h"
#include "support/stubplugin/StubPlugin.h"
#include "testhost/TestHost.h"

namespace {

std::vector<std::string> g_Log;

void RecordCall(const char *line) { g_Log.push_back(line); }

class StubHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Log.clear();
        m_Folder = testing_support::MakeTempFolder(L"stubhost");
        ASSERT_FALSE(m_Folder.empty());
    }
    void TearDown() override {
        m_Host.reset();
        testing_support::RemoveTree(m_Folder);
    }
    void Load(BOOL initializeResult, LRESULT enableResult) {
        const std::wstring stub = testing_support::ProgramFolder() + stub_plugin::kFileName;
        ASSERT_TRUE(m_Host->Load(stub, m_Folder));
        const stub_plugin::ConfigureFunc configure = reinterpret_cast<stub_plugin::ConfigureFunc>(
            reinterpret_cast<void *>(::GetProcAddress(m_Host->Module(), "StubConfigure")));
        ASSERT_NE(nullptr, configure);
        const stub_plugin::Behaviour behaviour = {initializeResult, enableResult, RecordCall};
        configure(&behaviour);
    }

    std::wstring m_Folder;
    std::unique_ptr<CTestHost> m_Host{new CTestHost};
};

TEST_F(StubHostTest, StartsInTheHostsOrderAndBindsCommandsOnce) {
    Load(TRUE, 1);
    ASSERT_TRUE(m_Host->Start());
    EXPECT_EQ((std::vector<std::string>{"version", "info", "initialize"}), g_Log);
    ASSERT_EQ(1u, m_Host->Commands().size());
    EXPECT_EQ(L"StubPlugin.tvtp:Stub", m_Host->Commands()[0].Key);
    EXPECT_EQ(L"Stub : stub command", m_Host->Commands()[0].ShownName);
}

TEST_F(StubHostTest, AFailedInitializeUnloadsWithoutFinalize) {
    Load(FALSE, 1);
    EXPECT_FALSE(m_Host->Start());
    EXPECT_FALSE(m_Host->IsLoaded());
    EXPECT_FALSE(m_Host->HasEventHandler());
    EXPECT_EQ((std::vector<std::string>{"version", "info", "initialize", "detach"}), g_Log);
    EXPECT_TRUE(m_Host->Commands().empty());
}

TEST_F(StubHostTest, EnablingAnsweredWithZeroKeepsTheOldState) {
    struct Case {
        LRESULT answer;
        bool enabledAfter;
    } const cases[] = {{1, true}, {0, false}, {2, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        m_Host.reset(new CTestHost);
        Load(TRUE, c.answer);
        ASSERT_TRUE(m_Host->Start());
        EXPECT_EQ(c.answer, m_Host->Enable(true));
        EXPECT_EQ(c.enabledAfter, m_Host->IsEnabled());
        // Disabling is answered 1 by the stub: the host then takes it.
        EXPECT_EQ(1, m_Host->Enable(false));
        EXPECT_FALSE(m_Host->IsEnabled());
    }
}

TEST_F(StubHostTest, CommandsReachADisabledPlugin) {
    Load(TRUE, 1);
    ASSERT_TRUE(m_Host->Start());
    g_Log.clear();
    EXPECT_EQ(1, m_Host->Command(1));
    EXPECT_FALSE(m_Host->IsEnabled());
    EXPECT_EQ((std::vector<std::string>{"event 13 1"}), g_Log);
}

// The event handler is cleared first, the windows the main window owns are
// gone before TVTFinalize, and no disable event comes.
TEST_F(StubHostTest, ShutDownFinalisesInsideTheMainWindowsDestruction) {
    Load(TRUE, 1);
    ASSERT_TRUE(m_Host->Start());
    ASSERT_EQ(1, m_Host->Enable(true));
    ASSERT_EQ(1u, m_Host->OwnedWindows().size());
    g_Log.clear();
    m_Host->ShutDown();
    EXPECT_EQ((std::vector<std::string>{"finalize window=0", "detach"}), g_Log);
    EXPECT_FALSE(m_Host->IsLoaded());
    EXPECT_FALSE(m_Host->HasEventHandler());
    EXPECT_EQ(nullptr, m_Host->MainWindow());
}

// --- the plain loop -------------------------------------------------------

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
        m_Host.SetShortcuts([this](const MSG &msg) {
            if (msg.message != WM_KEYDOWN) return false;
            for (WPARAM key : {WPARAM(VK_SPACE), WPARAM('N'), WPARAM(VK_ESCAPE), WPARAM(VK_RETURN)}) {
                if (msg.wParam == key) {
                    m_Fired.push_back(key);
                    return true;
                }
            }
            return false;
        });
        testing_support::PumpMessages();
    }
    void TearDown() override {
        testing_support::ReleaseModifiers();
        ::DestroyWindow(m_Dialog);
    }

    HWND m_Dialog = nullptr;
    CTestHost m_Host;
    std::vector<WPARAM> m_Fired;
};

TEST_F(HostLoopTest, KeysGoToTheDialogManagerOnlyForTheHostsOwnDialogs) {
    struct Row {
        const char *what;
        bool ownDialog;
        int focus;
        WPARAM key;
        testing_support::KeyModifier modifier;
        int focusAfter;
        bool shortcut;
        const wchar_t *titleAfter;
    } const rows[] = {
        {"plug-in dialog, Tab on a button", false, IDC_ADD, VK_TAB, testing_support::KEY_PLAIN, IDC_ADD, false, L""},
        {"plug-in dialog, Shift+Tab on a button", false, IDC_DELETE, VK_TAB, testing_support::KEY_SHIFT, IDC_DELETE, false, L""},
        {"plug-in dialog, Down in the list", false, IDC_CHAPTER_LIST, VK_DOWN, testing_support::KEY_PLAIN, IDC_CHAPTER_LIST, false, L""},
        {"plug-in dialog, Space on a button fires the host's shortcut", false, IDC_ADD, VK_SPACE, testing_support::KEY_PLAIN, IDC_ADD, true, L""},
        {"plug-in dialog, Enter on a button fires the host's shortcut", false, IDC_SET, VK_RETURN, testing_support::KEY_PLAIN, IDC_SET, true, L""},
        {"plug-in dialog, Escape on a button fires the host's shortcut", false, IDOK, VK_ESCAPE, testing_support::KEY_PLAIN, IDOK, true, L""},
        {"plug-in dialog, N in the title box is held back and typed", false, IDC_TITLE, 'N', testing_support::KEY_PLAIN, IDC_TITLE, false, L"n"},
        {"plug-in dialog, Space in the list is held back", false, IDC_CHAPTER_LIST, VK_SPACE, testing_support::KEY_PLAIN, IDC_CHAPTER_LIST, false, L""},
        {"host's dialog, Tab on a button", true, IDC_ADD, VK_TAB, testing_support::KEY_PLAIN, IDC_DELETE, false, L""},
        {"host's dialog, Shift+Tab on a button", true, IDC_DELETE, VK_TAB, testing_support::KEY_SHIFT, IDC_ADD, false, L""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        m_Host.RemoveOwnDialog(m_Dialog);
        if (row.ownDialog) m_Host.AddOwnDialog(m_Dialog);
        ::SetDlgItemTextW(m_Dialog, IDC_TITLE, L"");
        m_Fired.clear();
        ::SetFocus(::GetDlgItem(m_Dialog, row.focus));
        ASSERT_EQ(::GetDlgItem(m_Dialog, row.focus), ::GetFocus());
        testing_support::PostKey(row.key, row.modifier);
        m_Host.PumpMessages();
        testing_support::ReleaseModifiers();
        EXPECT_EQ(::GetDlgItem(m_Dialog, row.focusAfter), ::GetFocus());
        EXPECT_EQ(row.shortcut ? 1u : 0u, m_Fired.size());
        WCHAR title[32] = {};
        ::GetDlgItemTextW(m_Dialog, IDC_TITLE, title, 32);
        EXPECT_STREQ(row.titleAfter, title);
        EXPECT_TRUE(::IsWindowVisible(m_Dialog));
    }
}

}  // namespace
