// The four commands through the plug-in's event handler, against the
// stand-in driver and chapter files on disk. The driver does not serve here:
// each command's seek request is read back from the block synchronously.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/TickCount.h"
#include "fakedriver/FakeDriver.h"
#include "plugin/TavrelChapter.h"
#include "support/Chapters.h"
#include "support/MessageBoxCatcher.h"
#include "support/PluginProbe.h"
#include "support/TestFiles.h"
#include "win/Resource.h"

using testing_support::ProgramFolder;
using testing_support::WriteBytes;

namespace {

DWORD g_Now = 0;
DWORD WINAPI FakeTickCount() { return g_Now; }

struct Seek {
    bool posted;
    DWORD low, high;
};
const Seek kNoSeek = {false, 0, 0};
Seek SeekTo(DWORD low, DWORD high = 0) { return Seek{true, low, high}; }

bool operator==(const Seek &a, const Seek &b) {
    return a.posted == b.posted && (!a.posted || (a.low == b.low && a.high == b.high));
}
std::ostream &operator<<(std::ostream &os, const Seek &s) {
    if (!s.posted) return os << "no seek";
    return os << "seek to " << s.high << ":" << s.low;
}

// A chapter file with chapters at these positions, at ten times their
// position in ms, titled "c0", "c1", ...
std::string ChapterFile(std::initializer_list<DWORD> positions) {
    std::vector<CChapterInfo> chapters;
    for (DWORD pos : positions)
        chapters.push_back(
            testing_support::Chapter(pos, pos * 10, L"c" + std::to_wstring(chapters.size())));
    return testing_support::AnsiFile(testing_support::ChapterFileText(chapters));
}

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_pfnGetTickCount = FakeTickCount;
        g_Now = 1000000;
        const std::string unique = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_Recording = L"D:\\rec\\" + std::wstring(unique.begin(), unique.end()) + L".ts";
        m_ChapterFile =
            ProgramFolder() + L"Chapter\\" + std::wstring(unique.begin(), unique.end()) + L".ini";
        ASSERT_TRUE(m_Probe.InitializeQuietly());
        ASSERT_EQ(ProgramFolder() + L"Chapter", m_Probe.ChapterFolder());
        ::DeleteFileW(m_ChapterFile.c_str());
        ASSERT_TRUE(m_Driver.Create());
        m_Driver.SetServing(false);
        ASSERT_TRUE(m_Driver.SetFileName(m_Recording));
    }
    void TearDown() override {
        ::DeleteFileW(m_ChapterFile.c_str());
        g_pfnGetTickCount = ::GetTickCount;
    }

    void WriteChapters(std::initializer_list<DWORD> positions) {
        ASSERT_TRUE(WriteBytes(m_ChapterFile, ChapterFile(positions)));
    }
    // Runs command id with playback at pos and returns what it asked of the
    // driver.
    Seek Run(int id, DWORD pos) {
        m_Driver.SetPosition(pos, 0);
        m_Driver.SetRequestFields(CFakeDriver::SeekRequest{0, 0xDEAD, 0xBEEF});
        EXPECT_EQ(1, CTavrelChapter::EventCallback(TVTest::EVENT_COMMAND, id, 0, &m_Plugin));
        CFakeDriver::SeekRequest fields = {};
        m_Driver.GetRequestFields(fields);
        const bool signalled = m_Driver.ConsumeSignal();
        EXPECT_EQ(signalled, fields.Action == CFakeDriver::ACTION_SEEK);
        if (!signalled) return kNoSeek;
        return SeekTo(fields.PosLow, fields.PosHigh);
    }
    Seek Next(DWORD pos) { return Run(COMMAND_NEXT_CHAPTER, pos); }
    // A command that only follows the recording: the dialogs have no window
    // while the plug-in is off.
    void Follow() { Run(COMMAND_SELECT_CHAPTER, 0); }
    Seek Prev(DWORD pos) { return Run(COMMAND_PREV_CHAPTER, pos); }

    CFakeDriver m_Driver;
    CTavrelChapter m_Plugin;
    CTavrelChapterProbe m_Probe{m_Plugin};
    std::wstring m_Recording;
    std::wstring m_ChapterFile;
};

// P at 100, Q at 200, R at 300.
TEST_F(CommandsTest, NextSeeksToTheFirstChapterBeyondThePosition) {
    WriteChapters({100, 200, 300});
    const struct {
        DWORD pos;
        Seek seek;
        int index;
    } rows[] = {
        {0, SeekTo(100), 0},   {99, SeekTo(100), 0}, {150, SeekTo(200), 1},
        {200, SeekTo(300), 2}, {300, kNoSeek, 7},    {5000, kNoSeek, 7},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.pos);
        m_Probe.CurrentIndex() = 7;
        m_Probe.LastPrevTick() = 1234;
        EXPECT_EQ(row.seek, Next(row.pos));
        EXPECT_EQ(row.index, m_Probe.CurrentIndex());
        EXPECT_EQ(1234u, m_Probe.LastPrevTick());
    }
}

TEST_F(CommandsTest, PreviousOutsideTheWindowSearchesByPosition) {
    WriteChapters({100, 200, 300});
    const struct {
        DWORD pos;
        Seek seek;
        int index;
    } rows[] = {
        {250, SeekTo(200), 1}, {200, SeekTo(100), 0}, {1000, SeekTo(300), 2},
        {100, SeekTo(0), 0},   {50, SeekTo(0), 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.pos);
        g_Now += 5001;
        m_Probe.CurrentIndex() = 7;
        EXPECT_EQ(row.seek, Prev(row.pos));
        EXPECT_EQ(row.index, m_Probe.CurrentIndex());
        EXPECT_EQ(g_Now, m_Probe.LastPrevTick());
    }
}

TEST_F(CommandsTest, PreviousRepeatedInsideTheWindowStepsBackByIndexToTheStart) {
    WriteChapters({100, 200, 300});
    g_Now += 10000;
    EXPECT_EQ(SeekTo(200), Prev(250));
    EXPECT_EQ(1, m_Probe.CurrentIndex());
    // Wherever playback is by then, each repeat steps one chapter back.
    const struct {
        DWORD after;
        DWORD pos;
        Seek seek;
        int index;
    } rows[] = {
        {1000, 999999, SeekTo(100), 0},
        {5000, 999999, SeekTo(0), 0},
        {10, 0, SeekTo(0), 0},
    };
    for (const auto &row : rows) {
        g_Now += row.after;
        EXPECT_EQ(row.seek, Prev(row.pos));
        EXPECT_EQ(row.index, m_Probe.CurrentIndex());
        EXPECT_EQ(g_Now, m_Probe.LastPrevTick());
    }
}

TEST_F(CommandsTest, TheWindowEndsAfterExactlyFiveSeconds) {
    WriteChapters({100, 200, 300});
    Follow();
    const struct {
        DWORD lastTick, now;
        Seek seek;  // from index 2 at position 250
        int index;
    } rows[] = {
        {1000000, 1005000, SeekTo(200), 1},        // 5,000 ms: by index
        {1000000, 1005001, SeekTo(200), 1},        // 5,001 ms: by position, Q before 250
        {0xFFFFF000, 0x00000100, SeekTo(200), 1},  // wrapped, 4,352 ms: by index
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.now);
        m_Probe.RememberJump(2);
        m_Probe.LastPrevTick() = row.lastTick;
        g_Now = row.now;
        EXPECT_EQ(row.seek, Prev(250));
        EXPECT_EQ(row.index, m_Probe.CurrentIndex());
    }
    // Told apart where index and position disagree: from index 0 at 250.
    m_Probe.RememberJump(0);
    m_Probe.LastPrevTick() = 2000000;
    g_Now = 2005000;
    EXPECT_EQ(SeekTo(0), Prev(250));
    m_Probe.RememberJump(0);
    m_Probe.LastPrevTick() = 3000000;
    g_Now = 3005001;
    EXPECT_EQ(SeekTo(200), Prev(250));
    EXPECT_EQ(1, m_Probe.CurrentIndex());
    m_Probe.RememberJump(0);
    m_Probe.LastPrevTick() = 0xFFFFFF00;
    g_Now = 0x00001000;  // 4,352 ms later across the wrap
    EXPECT_EQ(SeekTo(0), Prev(250));
}

TEST_F(CommandsTest, PreviousNextPreviousInsideTheWindowStepsBackFromTheNextJump) {
    WriteChapters({100, 200, 300});
    g_Now += 10000;
    EXPECT_EQ(SeekTo(200), Prev(250));
    g_Now += 1000;
    EXPECT_EQ(SeekTo(300), Next(200));
    EXPECT_EQ(2, m_Probe.CurrentIndex());
    g_Now += 1000;
    EXPECT_EQ(SeekTo(200), Prev(300));
    EXPECT_EQ(1, m_Probe.CurrentIndex());
}

// The index of a jump counts only in the list it was taken from. Outside it
// (a shorter list, another recording's, the list before a save) stepping by
// it would seek to the start and then forward, past the playing point: the
// previous chapter is then the last one before that point, as outside the
// window.
TEST_F(CommandsTest, AnIndexOutsideTheListInMemorySearchesByPosition) {
    WriteChapters({100, 200, 300});
    Follow();
    m_Probe.RememberJump(5);
    m_Probe.LastPrevTick() = g_Now - 100;
    EXPECT_EQ(SeekTo(200), Prev(250));
    EXPECT_EQ(1, m_Probe.CurrentIndex());
    g_Now += 1000;
    EXPECT_EQ(SeekTo(100), Prev(250)) << "from here by index again";
}

TEST_F(CommandsTest, AJumpIntoAnotherRecordingsListDoesNotStepTheNewOne) {
    const std::wstring other = m_Recording.substr(0, m_Recording.size() - 3) + L"-long.ts";
    const std::wstring otherFile = m_ChapterFile.substr(0, m_ChapterFile.size() - 4) + L"-long.ini";
    ASSERT_TRUE(WriteBytes(otherFile, ChapterFile({100, 200, 300, 400, 500, 600, 700, 800})));
    WriteChapters({100, 200, 300});
    ASSERT_TRUE(m_Driver.SetFileName(other));
    EXPECT_EQ(SeekTo(800), Next(750));
    EXPECT_EQ(7, m_Probe.CurrentIndex());

    // The player moves on while the window of the last previous command is
    // open.
    ASSERT_TRUE(m_Driver.SetFileName(m_Recording));
    m_Probe.LastPrevTick() = g_Now - 100;
    const struct {
        DWORD pos;
        Seek seek;
        int index;
    } rows[] = {
        {250, SeekTo(200), 1},  // the new list, by position
        {250, SeekTo(100), 0},  // then by index in it
        {250, SeekTo(0), 0},
    };
    for (const auto &row : rows) {
        g_Now += 1000;
        EXPECT_EQ(row.seek, Prev(row.pos));
        EXPECT_EQ(row.index, m_Probe.CurrentIndex());
    }
    ::DeleteFileW(otherFile.c_str());
}

// No jump has been made into the list yet, so the window has nothing to
// step back from.
TEST_F(CommandsTest, AFirstPreviousWhileTheTickCountIsSmallSearchesByPosition) {
    WriteChapters({100, 200, 300});
    g_Now = 3000;
    EXPECT_EQ(SeekTo(200), Prev(250));
    EXPECT_EQ(1, m_Probe.CurrentIndex());
    EXPECT_EQ(3000u, m_Probe.LastPrevTick());
}

TEST_F(CommandsTest, NoChapterFileMeansNoSeekAtAll) {
    m_Probe.CurrentIndex() = 3;
    EXPECT_EQ(kNoSeek, Next(150));
    EXPECT_EQ(kNoSeek, Prev(150));
    EXPECT_EQ(3, m_Probe.CurrentIndex());
    EXPECT_EQ(0u, m_Probe.LastPrevTick());
    EXPECT_EQ(m_Recording, m_Probe.CurrentFile());
    EXPECT_EQ(nullptr, m_Probe.ChapterData().get());
}

TEST_F(CommandsTest, AFileWithoutChaptersSeeksToTheStartOnPreviousOnly) {
    ASSERT_TRUE(WriteBytes(m_ChapterFile, "[Settings]\r\nCount=0\r\n"));
    m_Probe.CurrentIndex() = 3;
    EXPECT_EQ(kNoSeek, Next(150));
    EXPECT_EQ(3, m_Probe.CurrentIndex());
    ASSERT_NE(nullptr, m_Probe.ChapterData().get());
    g_Now += 10000;
    EXPECT_EQ(SeekTo(0), Prev(150));
    EXPECT_EQ(0, m_Probe.CurrentIndex());
}

// The commands follow the chapter file by its stamp, looked at with each
// command: another program's write (a console import) counts from the next
// command on, without a change of recording.
TEST_F(CommandsTest, TheCommandsFollowTheChapterFileAsItChangesOnDisk) {
    WriteChapters({100, 200, 300});
    EXPECT_EQ(SeekTo(200), Next(150));
    WriteChapters({170});
    EXPECT_EQ(SeekTo(170), Next(150));
    WriteChapters({170, 180});
    EXPECT_EQ(SeekTo(180), Next(175));
    ::DeleteFileW(m_ChapterFile.c_str());
    EXPECT_EQ(kNoSeek, Next(150));
    EXPECT_EQ(nullptr, m_Probe.ChapterData().get());

    // The same path in other letters counts as another file.
    WriteChapters({170});
    std::wstring upper = m_Recording;
    for (wchar_t &c : upper) c = static_cast<wchar_t>(towupper(c));
    ASSERT_TRUE(m_Driver.SetFileName(upper));
    EXPECT_EQ(SeekTo(170), Next(150));
    EXPECT_EQ(upper, m_Probe.CurrentFile());
}

TEST_F(CommandsTest, AnEmptyNameDropsTheFileAndItsChapters) {
    WriteChapters({100, 200, 300});
    EXPECT_EQ(SeekTo(200), Next(150));
    ASSERT_TRUE(m_Driver.SetFileName(L""));
    EXPECT_EQ(kNoSeek, Next(150));
    EXPECT_EQ(L"", m_Probe.CurrentFile());
    EXPECT_EQ(nullptr, m_Probe.ChapterData().get());
    // Back on the recording, its chapters are read again.
    ASSERT_TRUE(m_Driver.SetFileName(m_Recording));
    EXPECT_EQ(SeekTo(200), Next(150));
}

TEST_F(CommandsTest, WithoutTheDriverEveryCommandDoesNothingAndTheNextOneRetries) {
    WriteChapters({100, 200, 300});
    m_Driver.Destroy();
    m_Probe.CurrentIndex() = 2;
    m_Probe.LastPrevTick() = 77;
    for (int id = 1; id <= 4; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(1, CTavrelChapter::EventCallback(TVTest::EVENT_COMMAND, id, 0, &m_Plugin));
        EXPECT_FALSE(m_Probe.Linked());
        EXPECT_EQ(L"", m_Probe.CurrentFile());
        EXPECT_EQ(nullptr, m_Probe.ChapterData().get());
        EXPECT_EQ(2, m_Probe.CurrentIndex());
        EXPECT_EQ(77u, m_Probe.LastPrevTick());
        EXPECT_EQ(L"", m_Probe.EditDlg().m_FilePath);
        EXPECT_EQ(L"", m_Probe.SelectDlg().m_FilePath);
    }
    ASSERT_TRUE(m_Driver.Create());
    m_Driver.SetServing(false);
    ASSERT_TRUE(m_Driver.SetFileName(m_Recording));
    EXPECT_EQ(SeekTo(200), Next(150));
    EXPECT_TRUE(m_Probe.Linked());
}

TEST_F(CommandsTest, DialogCommandsPointTheDialogsAtTheChapterFile) {
    WriteChapters({100});
    // No dialog windows while the plug-in is off: the path is set, nothing shows.
    EXPECT_EQ(kNoSeek, Run(COMMAND_EDIT_CHAPTER, 0));
    EXPECT_EQ(kNoSeek, Run(COMMAND_SELECT_CHAPTER, 0));
    EXPECT_EQ(m_ChapterFile, m_Probe.EditDlg().m_FilePath);
    EXPECT_EQ(m_ChapterFile, m_Probe.SelectDlg().m_FilePath);
    EXPECT_EQ(m_Recording, m_Probe.CurrentFile());
}

TEST_F(CommandsTest, DialogCommandsToggleTheirDialogs) {
    WriteChapters({100});
    ASSERT_EQ(1, CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 1, 0, &m_Plugin));
    const HWND edit = m_Probe.EditDlg().GetHandle();
    const HWND select = m_Probe.SelectDlg().GetHandle();
    ASSERT_NE(nullptr, edit);
    ASSERT_NE(nullptr, select);

    Run(COMMAND_EDIT_CHAPTER, 0);
    EXPECT_TRUE(::IsWindowVisible(edit));
    Run(COMMAND_SELECT_CHAPTER, 0);
    EXPECT_TRUE(::IsWindowVisible(select));
    // Hidden again even though the playing file changed meanwhile; the new
    // file's chapters are loaded first.
    ASSERT_TRUE(m_Driver.SetFileName(L"D:\\rec\\other.ts"));
    Run(COMMAND_EDIT_CHAPTER, 0);
    EXPECT_FALSE(::IsWindowVisible(edit));
    EXPECT_EQ(L"D:\\rec\\other.ts", m_Probe.CurrentFile());
    Run(COMMAND_EDIT_CHAPTER, 0);
    EXPECT_TRUE(::IsWindowVisible(edit));
    EXPECT_EQ(ProgramFolder() + L"Chapter\\other.ini", m_Probe.EditDlg().m_FilePath);

    // With no file playing, a dialog command only hides.
    ASSERT_TRUE(m_Driver.SetFileName(L""));
    Run(COMMAND_EDIT_CHAPTER, 0);
    EXPECT_FALSE(::IsWindowVisible(edit));
    Run(COMMAND_EDIT_CHAPTER, 0);
    EXPECT_FALSE(::IsWindowVisible(edit));
    Run(COMMAND_SELECT_CHAPTER, 0);
    EXPECT_FALSE(::IsWindowVisible(select));
    CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 0, 0, &m_Plugin);
}

}  // namespace

namespace {

// The chapter file as a load reads it: positions and times in file order.
std::vector<std::pair<ULONGLONG, DWORD>> Saved(const std::wstring &chapterFile) {
    std::vector<std::pair<ULONGLONG, DWORD>> saved;
    const std::unique_ptr<CChapterData> chapters = CChapterData::Load(chapterFile);
    CChapterInfo info;
    for (int i = 0; chapters && chapters->GetAt(i, info); ++i)
        saved.emplace_back(PositionOf(info), info.m_Time);
    return saved;
}

TEST_F(CommandsTest, AddChapterSavesAChapterAtThePlayingPointAtOnce) {
    WriteChapters({100, 5000000});  // times 1000 and 50000000
    ASSERT_TRUE(m_Driver.SetTime(60000));
    EXPECT_EQ(kNoSeek, Run(COMMAND_ADD_CHAPTER, 2096952 + 3000));
    const std::vector<std::pair<ULONGLONG, DWORD>> expected = {
        {100, 1000}, {3000, 60000}, {5000000, 50000000}};
    EXPECT_EQ(expected, Saved(m_ChapterFile));
    ASSERT_NE(nullptr, m_Probe.ChapterData().get());
    EXPECT_EQ(3u, m_Probe.ChapterData()->GetCount());
    CChapterInfo added;
    ASSERT_TRUE(m_Probe.ChapterData()->GetAt(1, added));
    EXPECT_EQ(L"", added.m_Text);

    // A key held down on a paused picture: one chapter. At the time of a
    // chapter there is one, wherever the driver stands.
    EXPECT_EQ(kNoSeek, Run(COMMAND_ADD_CHAPTER, 2096952 + 3000));
    EXPECT_EQ(expected, Saved(m_ChapterFile));
    EXPECT_EQ(kNoSeek, Run(COMMAND_ADD_CHAPTER, 2096952 + 4000));
    EXPECT_EQ(expected, Saved(m_ChapterFile));
    // The chapters in memory are the file's.
    EXPECT_EQ(SeekTo(3000), Next(200));
    // Near the start the chapter sits at 0; a recording without a chapter
    // file gets one.
    ::DeleteFileW(m_ChapterFile.c_str());
    EXPECT_EQ(kNoSeek, Run(COMMAND_ADD_CHAPTER, 2096951));
    EXPECT_EQ((std::vector<std::pair<ULONGLONG, DWORD>>{{0, 60000}}), Saved(m_ChapterFile));
}

// Chapters that another program wrote into the file since it was loaded
// stay: the add starts from the file as it is.
TEST_F(CommandsTest, AddChapterKeepsWhatTheFileGainedSinceItWasLoaded) {
    WriteChapters({100});
    Follow();
    WriteChapters({100, 9000000});
    ASSERT_TRUE(m_Driver.SetTime(5));
    Run(COMMAND_ADD_CHAPTER, 2096952 + 4000);
    const std::vector<std::pair<ULONGLONG, DWORD>> expected = {
        {100, 1000}, {4000, 5}, {9000000, 90000000}};
    EXPECT_EQ(expected, Saved(m_ChapterFile));
}

TEST_F(CommandsTest, AddChapterWithNothingPlayedOrTheDriverOutOfReachAddsNothing) {
    WriteChapters({100});
    const std::vector<std::pair<ULONGLONG, DWORD>> untouched = {{100, 1000}};
    ASSERT_TRUE(m_Driver.SetFileName(L""));
    Run(COMMAND_ADD_CHAPTER, 2096952 + 3000);
    EXPECT_EQ(untouched, Saved(m_ChapterFile));

    // The mutex not obtained: the recording is not known, and no chapter of
    // zeros is made. (An add whose time or position cannot be read is the
    // edit dialog's test: the same reading serves both.)
    ASSERT_TRUE(m_Driver.SetFileName(m_Recording));
    Follow();
    ASSERT_TRUE(m_Driver.HoldMutex());
    EXPECT_EQ(
        1, CTavrelChapter::EventCallback(TVTest::EVENT_COMMAND, COMMAND_ADD_CHAPTER, 0, &m_Plugin));
    m_Driver.LetGoOfMutex();
    EXPECT_EQ(untouched, Saved(m_ChapterFile));
}

TEST_F(CommandsTest, AnAddChapterThatCannotSaveSaysWhyAndAddsNothing) {
    WriteChapters({100});
    Follow();
    // Something that is no file stands where the save's temporary file goes:
    // the file cannot be written.
    const std::wstring blocker = m_ChapterFile + L".tmp";
    ASSERT_TRUE(::CreateDirectoryW(blocker.c_str(), nullptr));
    win::unique_window host(::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 0, 0, 10, 10,
                                              nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(host.is_valid());
    m_Probe.Commands().SetHostWindow(host.get());
    testing_support::CMessageBoxCatcher box({host.get()});
    Run(COMMAND_ADD_CHAPTER, 2096952 + 3000);
    ::RemoveDirectoryW(blocker.c_str());
    EXPECT_EQ(1, box.Count());
    EXPECT_EQ(L"チャプターを追加", box.Caption());
    // With its reason.
    EXPECT_EQ(L"チャプターを保存できませんでした。\r\n" + m_ChapterFile +
                  L"\r\nファイルに書き込めません: アクセスが拒否されました (エラー 5)。",
              box.Text());
    ASSERT_NE(nullptr, m_Probe.ChapterData().get());
    EXPECT_EQ(1u, m_Probe.ChapterData()->GetCount()) << "nothing added in memory";
    const std::unique_ptr<CChapterData> onDisk = CChapterData::Load(m_ChapterFile);
    EXPECT_EQ(1u, onDisk->GetCount()) << "nor on disk";
}

}  // namespace
