// The plug-in as the host sees it: the real DLL, loaded and driven through
// its four exports and its event handler only.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "fakedriver/FakeDriver.h"
#include "support/Chapters.h"
#include "support/TestFiles.h"
#include "testhost/TestHost.h"

using testing_support::FileExists;

namespace {

// Loads the built DLL into CTestHost, which records the messages the plug-in sends, keeps the
// commands it registers, delivers events to it and lists the windows the main window owns. SetUp
// gives each test a temporary folder and a loaded DLL. All tests but the first then call Start,
// which has to come before any event, because the event handler is in place only after Initialize.
// What the plug-in did is read from the recorded messages, the owned dialogs, the folder or a fake
// driver.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_Folder.Path().empty());
        const std::wstring built = CTestHost::FindBuiltPlugin();
        ASSERT_FALSE(built.empty());
        ASSERT_TRUE(m_Host.Load(built, m_Folder.Path()));
    }
    // Some tests have unloaded the DLL themselves by now, so this can be a second call.
    void TearDown() override { m_Host.Unload(); }
    // Kept apart from SetUp so that a test can look at the folder, or put something into it,
    // before Initialize runs.
    void Start() {
        ASSERT_EQ(11u, m_Host.GetVersion());
        TVTest::PluginInfo info = {};
        ASSERT_EQ(TRUE, m_Host.GetPluginInfo(&info));
        ASSERT_EQ(TRUE, m_Host.Initialize());
        ASSERT_TRUE(m_Host.HasEventHandler());
    }
    std::wstring ChapterFolder() const { return m_Folder / L"Chapter"; }

    // Declared before m_Host and so destroyed after it: the folder object outlives the host that
    // was given its path.
    testing_support::CTempFolder m_Folder{L"shell"};
    CTestHost m_Host;
};

TEST_F(ShellTest, ReportsVersionAndInformation) {
    EXPECT_EQ(11u, m_Host.GetVersion());
    TVTest::PluginInfo info;
    // Filled with a pattern so that a field the plug-in does not set shows up. Type is expected to
    // be 0, which a zeroed structure would give by itself.
    memset(&info, 0xCC, sizeof(info));
    ASSERT_EQ(TRUE, m_Host.GetPluginInfo(&info));
    EXPECT_EQ(0u, info.Type);
    EXPECT_EQ(1u, info.Flags) << "it has settings";
    EXPECT_STREQ(L"Tavrel_Chapter", info.pszPluginName);
    EXPECT_STREQ(
        L"Tavrel ドライバーで再生している録画ファイルにチャプターを付け、"
        L"チャプターからチャプターへ移動できるようにします",
        info.pszDescription);
    ASSERT_NE(nullptr, info.pszCopyright);
    EXPECT_NE(L'\0', info.pszCopyright[0]);
}

TEST_F(ShellTest, InitializeMakesFolderRegistersCommandsThenInstallsHandler) {
    ASSERT_FALSE(FileExists(ChapterFolder()));
    Start();
    EXPECT_TRUE(::GetFileAttributesW(ChapterFolder().c_str()) & FILE_ATTRIBUTE_DIRECTORY);

    // {ID, pszText, pszName}: the command's text, then the name shown.
    struct Expected {
        int id;
        const wchar_t *text;
        const wchar_t *name;
    } const expected[] = {
        {1, L"NextChapter", L"次のチャプター"},
        {2, L"PrevChapter", L"前のチャプター"},
        {3, L"EditChapter", L"チャプターの編集"},
        {4, L"SelectChapter", L"チャプターの選択"},
        {5, L"AddChapter", L"チャプターを追加"},
        // After the five there were, so that the keys the host stored stay.
        {6, L"UndoSkip", L"スキップの取り消し"},
        {7, L"ToggleChapterSkip", L"チャプタースキップの切り替え"},
    };
    const size_t count = sizeof(expected) / sizeof(expected[0]);
    const std::vector<HostMessage> &messages = m_Host.Messages();
    // Seven commands and the handler make eight messages; the handler's is the last, at index 7.
    ASSERT_EQ(count + 1, messages.size());
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(53u, messages[i].Message);
        EXPECT_EQ(1, messages[i].Param2);
        // Each command comes in a message of its own, so the message index is also the index into
        // the table.
        ASSERT_EQ(1u, messages[i].CommandIds.size());
        EXPECT_EQ(expected[i].id, messages[i].CommandIds[0]);
        EXPECT_EQ(expected[i].text, messages[i].CommandTexts[0]);
        EXPECT_EQ(expected[i].name, messages[i].CommandNames[0]);
    }
    // What the host binds to keys and shows in its settings.
    const std::vector<HostCommand> &commands = m_Host.Commands();
    ASSERT_EQ(count, commands.size());
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].id, commands[i].ID);
        // The key is made of the DLL's file name and the command's text, as in
        // Tavrel_Chapter.tvtp:NextChapter. Changing either gives the host a different key.
        EXPECT_EQ(std::wstring(L"Tavrel_Chapter.tvtp:") + expected[i].text, commands[i].Key);
        EXPECT_EQ(std::wstring(L"Tavrel_Chapter : ") + expected[i].name, commands[i].ShownName);
    }
    EXPECT_EQ(3u, messages[count].Message);
    EXPECT_NE(0, messages[count].Param1);
    EXPECT_NE(0, messages[count].Param2);
}

TEST_F(ShellTest, InitializeLeavesAnExistingFolderAlone) {
    ASSERT_TRUE(::CreateDirectoryW(ChapterFolder().c_str(), nullptr));
    const std::wstring marker = ChapterFolder() + L"\\keep.ini";
    ASSERT_TRUE(testing_support::WriteBytes(marker, "[Settings]\r\n"));
    Start();
    EXPECT_TRUE(FileExists(marker));
    // All eight messages still come, so finding the folder already there does not cut Initialize
    // short.
    EXPECT_EQ(8u, m_Host.Messages().size());
}

TEST_F(ShellTest, EnablingCreatesHiddenOwnedDialogsOnceAndDisablingDestroysThem) {
    Start();
    EXPECT_TRUE(m_Host.OwnedWindows().empty());
    EXPECT_EQ(1, m_Host.Enable(true));
    const std::vector<HWND> dialogs = m_Host.OwnedWindows();
    ASSERT_EQ(2u, dialogs.size());
    for (HWND dialog : dialogs) {
        EXPECT_FALSE(::IsWindowVisible(dialog));
        EXPECT_EQ(m_Host.MainWindow(), ::GetWindow(dialog, GW_OWNER));
    }
    WCHAR caption[64];
    std::vector<std::wstring> captions;
    for (HWND dialog : dialogs) {
        ::GetWindowTextW(dialog, caption, 64);
        captions.push_back(caption);
    }
    // Both lists are sorted because the order in which the host lists the two dialogs is not what
    // is tested.
    std::sort(captions.begin(), captions.end());
    std::vector<std::wstring> expected = {L"チャプターの編集", L"チャプターの選択"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, captions);

    EXPECT_EQ(1, m_Host.Enable(true));
    // The same handles, not just the same number: a second enable must keep the dialogs and not
    // make them anew.
    EXPECT_EQ(dialogs, m_Host.OwnedWindows());

    EXPECT_EQ(1, m_Host.Enable(false));
    for (HWND dialog : dialogs) EXPECT_FALSE(::IsWindow(dialog));
    EXPECT_TRUE(m_Host.OwnedWindows().empty());
    // Disabling twice also reports success, with no dialogs left to destroy.
    EXPECT_EQ(1, m_Host.Enable(false));

    EXPECT_EQ(1, m_Host.Enable(true));
    EXPECT_EQ(2u, m_Host.OwnedWindows().size());
    // Finalize is called here while the plug-in is still enabled.
    EXPECT_EQ(TRUE, m_Host.Finalize());
}

// Event 13 carries a command ID and gives 1 even for 0 and -1, which no command has, and for 5
// with no driver running. The result therefore does not tell whether a command did anything.
TEST_F(ShellTest, EventResultsFollowTheTable) {
    Start();
    struct Case {
        UINT event;
        LPARAM param;
        LRESULT result;
    } const cases[] = {
        {13, 0, 1}, {13, 5, 1}, {13, -1, 1}, {4, 0, 1}, {2, 0, 0}, {14, 0, 0}, {99, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "event " << c.event << " param " << c.param);
        EXPECT_EQ(c.result, m_Host.SendEvent(c.event, c.param));
    }
}

// Event parameters are pointer-sized: on the 64-bit host an enable whose
// parameter has only its top bit set is still nonzero, which a plug-in that
// cut it to 32 bits would take for a disable.
TEST_F(ShellTest, TheEnableParameterIsReadWhole) {
    Start();
    // Shifts by 63 where LPARAM has eight bytes, which leaves the low 32 bits zero, and by 31
    // where it has four. The shift is done unsigned, so the bit does not run into a sign.
    const LPARAM topBit =
        static_cast<LPARAM>(static_cast<ULONG_PTR>(1) << (8 * sizeof(LPARAM) - 1));
    // Sent as a raw event because Enable takes only true or false and could not carry this value.
    EXPECT_EQ(1, m_Host.SendEvent(TVTest::EVENT_PLUGINENABLE, topBit));
    EXPECT_EQ(2u, m_Host.OwnedWindows().size());
    EXPECT_EQ(1, m_Host.SendEvent(TVTest::EVENT_PLUGINENABLE, 0));
    EXPECT_TRUE(m_Host.OwnedWindows().empty());
    EXPECT_EQ(TRUE, m_Host.Finalize());
}

TEST_F(ShellTest, FinalizeOfANeverEnabledPluginThenDetach) {
    Start();
    DWORD handlesBefore = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &handlesBefore);
    EXPECT_EQ(TRUE, m_Host.Finalize());
    DWORD handlesAfter = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &handlesAfter);
    // Exact equality catches both a handle left open and one closed that was not the plug-in's to
    // close.
    EXPECT_EQ(handlesBefore, handlesAfter);
    EXPECT_TRUE(m_Host.OwnedWindows().empty());
    m_Host.Unload();  // the detach finds no object and does nothing
    EXPECT_FALSE(m_Host.IsLoaded());
}

// The host delivers event 13 whether or not the plug-in is enabled: the
// jump commands work, the dialog commands find no dialog to show.
TEST_F(ShellTest, CommandsReachAPluginThatIsNotEnabled) {
    CFakeDriver driver;
    ASSERT_TRUE(driver.Create());
    ASSERT_TRUE(driver.SetFileName(L"C:\\rec\\show.ts"));
    ASSERT_TRUE(driver.SetPosition(5000, 0));
    Start();
    // Written after Start because Initialize is what makes the Chapter folder. The file has the
    // recording's name with .ini for .ts.
    ASSERT_TRUE(testing_support::WriteBytes(
        ChapterFolder() + L"\\show.ini",
        testing_support::AnsiFile(testing_support::ChapterFileText(
            {testing_support::Chapter(1000, 1, L""), testing_support::Chapter(9000, 2, L"")}))));
    ASSERT_FALSE(m_Host.IsEnabled());
    // From position 5000, between the chapters at 1000 and 9000, the next chapter is the one at
    // 9000.
    EXPECT_EQ(1, m_Host.Command(1));
    // The seek is waited for before it is read, and a run without one stops here.
    ASSERT_TRUE(driver.WaitForSeeks(1, 5000));
    CFakeDriver::SeekRequest seek = {};
    ASSERT_TRUE(driver.LastSeek(seek));
    EXPECT_EQ(9000u, seek.PosLow);
    EXPECT_EQ(1, m_Host.Command(3));
    EXPECT_EQ(1, m_Host.Command(4));
    EXPECT_TRUE(m_Host.OwnedWindows().empty());
    EXPECT_EQ(TRUE, m_Host.Finalize());
}

// The host's shut-down: the handler cleared, the dialogs destroyed with the
// main window that owns them, then TVTFinalize, with no disable first.
TEST_F(ShellTest, ShutDownInTheHostsOrderWithBothDialogsShown) {
    CFakeDriver driver;
    ASSERT_TRUE(driver.Create());
    ASSERT_TRUE(driver.SetFileName(L"C:\\rec\\show.ts"));
    Start();
    ASSERT_EQ(1, m_Host.Enable(true));
    EXPECT_EQ(1, m_Host.Command(3));
    EXPECT_EQ(1, m_Host.Command(4));
    // The handles are taken while the dialogs exist; after the shut-down the host could no longer
    // list them for the check.
    const std::vector<HWND> dialogs = m_Host.OwnedWindows();
    ASSERT_EQ(2u, dialogs.size());
    for (HWND dialog : dialogs) EXPECT_TRUE(::IsWindowVisible(dialog));
    m_Host.ShutDown();
    EXPECT_FALSE(m_Host.IsLoaded());
    for (HWND dialog : dialogs) EXPECT_FALSE(::IsWindow(dialog));
    // Handles whatever is still queued now that the DLL is gone; a message that led back into its
    // code would crash here.
    testing_support::PumpMessages();
}

TEST_F(ShellTest, DetachWithoutFinalizeDestroysTheDialogs) {
    Start();
    m_Host.Enable(true);
    const std::vector<HWND> dialogs = m_Host.OwnedWindows();
    ASSERT_EQ(2u, dialogs.size());
    // Unlike at the end of a process, the program goes on after this, and dialogs left behind
    // would have window procedures in code that is no longer loaded.
    m_Host.Unload();
    for (HWND dialog : dialogs) EXPECT_FALSE(::IsWindow(dialog));
}

}  // namespace
