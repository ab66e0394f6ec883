// The watch on what is played and the pickup of chapter lists that lie
// beside the recording: the plug-in object switched on, the stand-in driver
// playing recordings with a real clock.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chapter/ChapterStore.h"
#include "fakedriver/FakeDriver.h"
#include "plugin/TavrelChapter.h"
#include "settings/PluginSettings.h"
#include "support/BackgroundKit.h"
#include "support/CallSpies.h"
#include "support/PluginProbe.h"
#include "support/TestFiles.h"
#include "win/FileGuard.h"

using namespace testing_support;

namespace {

// 100 packets between PCRs, 100 ms apart: time t lies at packet
// floor(t / 100) * 100.
const DWORD kPacketsPerPcr = 100;
const DWORD kMsPerPcr = 100;
ULONGLONG PositionOfTime(DWORD ms) { return ms / kMsPerPcr * kPacketsPerPcr * 188; }

const char kOgm[] =
    "CHAPTER01=00:00:01.000\r\nCHAPTER01NAME=a\r\nCHAPTER02=00:00:02.550\r\nCHAPTER02NAME=b\r\n";
const char kXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters><EditionEntry>"
    "<ChapterAtom><ChapterTimeStart>00:00:01.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>a</ChapterString></ChapterDisplay></ChapterAtom>"
    "<ChapterAtom><ChapterTimeStart>00:00:02.550000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>b</ChapterString></ChapterDisplay></ChapterAtom>"
    "</EditionEntry></Chapters>\n";
const char kFfMetadata[] =
    ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2550\ntitle=a\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2550\nEND=4000\ntitle=b\n";

class PickupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_Folder.Path().empty());
        ::CreateDirectoryW(ChapterFolder().c_str(), nullptr);
        m_Probe.ChapterFolder() = ChapterFolder();
        m_Probe.SettingsFile() = m_Folder / L"Tavrel_Chapter.ini";
        ASSERT_TRUE(m_Driver.Create());
        m_Owner.reset(new CTestWindow);
        m_Probe.Notice().SetOwner(m_Owner->m_hwnd);
        ASSERT_EQ(1, CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 1, 0, &m_Plugin));
    }
    void TearDown() override {
        CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 0, 0, &m_Plugin);
    }

    std::wstring ChapterFolder() const { return m_Folder / L"Chapter"; }
    // A recording of 20 s with its clock, in the test's folder.
    std::wstring Recording(const std::wstring &name) {
        const std::wstring path = m_Folder / name;
        EXPECT_TRUE(WriteClockStream(path, 200, kPacketsPerPcr, kMsPerPcr));
        return path;
    }
    std::wstring Beside(const std::wstring &recording, const std::wstring &suffix) {
        return recording.substr(0, recording.rfind(L'.')) + suffix;
    }
    std::wstring ChapterFileOf(const std::wstring &recording) {
        return m_Probe.Session().ChapterFileOf(recording);
    }
    // One turn of the watch, and the look it started to its end.
    void Turn() {
        m_Probe.Commands().Watch();
        ASSERT_TRUE(PumpUntil([&] { return !m_Probe.Worker().IsBusy(); }, 20000));
        PumpFor(30);
    }
    // The turns that take a list standing still: the first sees it, and it
    // must stand unchanged for kTurnsUnchanged more.
    void TurnsToTake() {
        for (int i = 0; i <= kTurnsUnchanged; ++i) Turn();
    }
    std::vector<CChapterInfo> Saved(const std::wstring &recording) {
        std::vector<CChapterInfo> chapters;
        const std::unique_ptr<CChapterData> data = CChapterData::Load(ChapterFileOf(recording));
        CChapterInfo chapter;
        for (int i = 0; data && data->GetAt(i, chapter); ++i) chapters.push_back(chapter);
        return chapters;
    }

    // The user deletes every chapter of the recording in the edit dialog and
    // saves.
    bool DeleteAll(const std::wstring &recording) {
        const std::wstring file = ChapterFileOf(recording);
        const CChapterRead read = m_Probe.Commands().ReadChapters(file);
        return !m_Probe.Commands().SaveChapters(file, CChapterData(), *read.m_pChapters);
    }

    struct CTestWindow {
        CTestWindow() {
            m_hwnd = ::CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPED, 0, 0, 100, 100,
                                       nullptr, nullptr, nullptr, nullptr);
        }
        ~CTestWindow() { ::DestroyWindow(m_hwnd); }
        HWND m_hwnd;
    };

    CTempFolder m_Folder{L"pickup"};
    CFakeDriver m_Driver;
    std::unique_ptr<CTestWindow> m_Owner;
    CTavrelChapter m_Plugin;
    CTavrelChapterProbe m_Probe{m_Plugin};
};

// Each default name, each format: the chapters at their times, their
// positions from the recording's clock, saved without a word to the user.
TEST_F(PickupTest, EachNameAndFormatIsTakenInWithPositionsFromTheClock) {
    const struct {
        const wchar_t *suffix;
        const char *bytes;
    } cases[] = {
        {L".chapters.txt", kOgm},
        {L".chapter.txt", kOgm},
        {L".chapters.xml", kXml},
        {L".ffmetadata", kFfMetadata},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.suffix);
        const std::wstring recording = Recording(L"rec" + std::to_wstring(++n) + L".ts");
        ASSERT_TRUE(WriteBytes(Beside(recording, c.suffix), c.bytes));
        ASSERT_TRUE(m_Driver.SetFileName(recording));
        CNoticeSeen box(m_Probe.Notice());
        TurnsToTake();
        EXPECT_EQ(0, box.Count());
        EXPECT_EQ(nullptr, m_Probe.Notice().Window());
        const std::vector<CChapterInfo> saved = Saved(recording);
        ASSERT_EQ(2u, saved.size());
        EXPECT_EQ(1000u, saved[0].m_Time);
        EXPECT_EQ(2550u, saved[1].m_Time);
        EXPECT_EQ(PositionOfTime(1000), PositionOf(saved[0]));
        EXPECT_EQ(PositionOfTime(2550), PositionOf(saved[1]));
        EXPECT_EQ(L"a", saved[0].m_Text);
        EXPECT_EQ(L"b", saved[1].m_Text);
    }
}

TEST_F(PickupTest, TheFirstNameThatExistsWins) {
    const std::wstring recording = Recording(L"rec.ts");
    ASSERT_TRUE(WriteBytes(Beside(recording, L".ffmetadata"), kFfMetadata));
    ASSERT_TRUE(WriteBytes(Beside(recording, L".chapter.txt"),
                           "CHAPTER01=00:00:05.000\r\nCHAPTER01NAME=first\r\n"));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    TurnsToTake();
    const std::vector<CChapterInfo> saved = Saved(recording);
    ASSERT_EQ(1u, saved.size());
    EXPECT_EQ(L"first", saved[0].m_Text);
}

TEST_F(PickupTest, ARecordingWithAChapterFileIsLeftAlone) {
    const std::wstring recording = Recording(L"rec.ts");
    CChapterData mine;
    CChapterInfo chapter;
    chapter.m_Time = 7000;
    chapter.m_Text = L"mine";
    mine.Add(chapter);
    ASSERT_TRUE(mine.Save(ChapterFileOf(recording)));
    ASSERT_TRUE(WriteBytes(Beside(recording, L".chapters.txt"), kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    TurnsToTake();
    const std::vector<CChapterInfo> saved = Saved(recording);
    ASSERT_EQ(1u, saved.size());
    EXPECT_EQ(L"mine", saved[0].m_Text);
    EXPECT_EQ(0u, m_Probe.PickupMemory().Count()) << "nothing was read";
}

// After the user has deleted every chapter that came in this way, the list
// stays out, turn after turn, until it changes: in size, or only in its
// time stamp.
TEST_F(PickupTest, OncePerRecordingUntilTheListChanges) {
    const std::wstring recording = Recording(L"rec.ts");
    const std::wstring list = Beside(recording, L".chapters.txt");
    ASSERT_TRUE(WriteBytes(list, kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    TurnsToTake();
    ASSERT_EQ(2u, Saved(recording).size());

    ASSERT_TRUE(DeleteAll(recording));
    ASSERT_FALSE(FileExists(ChapterFileOf(recording))) << "an empty list is no file";
    for (int i = 0; i < 3; ++i) Turn();
    EXPECT_FALSE(FileExists(ChapterFileOf(recording)));

    // Another recording played between does not make it forget.
    const std::wstring other = Recording(L"other.ts");
    ASSERT_TRUE(m_Driver.SetFileName(other));
    Turn();
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    Turn();
    EXPECT_FALSE(FileExists(ChapterFileOf(recording)));

    ASSERT_TRUE(WriteBytes(list, "CHAPTER01=00:00:03.000\r\nCHAPTER01NAME=new\r\n"));
    TurnsToTake();
    ASSERT_EQ(1u, Saved(recording).size());
    EXPECT_EQ(L"new", Saved(recording)[0].m_Text);

    ASSERT_TRUE(DeleteAll(recording));
    Turn();
    ASSERT_FALSE(FileExists(ChapterFileOf(recording)));
    // The same bytes, written again later.
    HANDLE file = ::CreateFileW(list.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    FILETIME written = {};
    ::GetSystemTimeAsFileTime(&written);
    ULARGE_INTEGER later = {};
    later.LowPart = written.dwLowDateTime;
    later.HighPart = written.dwHighDateTime;
    later.QuadPart += 10000000ULL * 60;
    written.dwLowDateTime = later.LowPart;
    written.dwHighDateTime = later.HighPart;
    ASSERT_TRUE(::SetFileTime(file, nullptr, nullptr, &written));
    ::CloseHandle(file);
    TurnsToTake();
    EXPECT_EQ(1u, Saved(recording).size());
}

// One notice for a list that cannot be taken in, however many turns see
// it; another once it has changed and still cannot, joining the first in
// its window.
TEST_F(PickupTest, AListThatCannotBeImportedIsReportedOnce) {
    const std::wstring recording = Recording(L"rec.ts");
    const std::wstring list = Beside(recording, L".chapters.txt");
    ASSERT_TRUE(WriteBytes(list, "\x01\x02 not a list \xFF"));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    for (int i = 0; i < 4; ++i) Turn();
    EXPECT_EQ(1, m_Probe.Notice().Count());
    EXPECT_NE(std::wstring::npos, m_Probe.Notice().Text().find(list));
    const HWND window = m_Probe.Notice().Window();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(m_Owner->m_hwnd, ::GetWindow(window, GW_OWNER));
    EXPECT_FALSE(FileExists(ChapterFileOf(recording)));

    // Times past the recording's end: the clock refuses them.
    ASSERT_TRUE(WriteBytes(list, "CHAPTER01=00:10:00.000\r\nCHAPTER01NAME=late\r\n"));
    for (int i = 0; i < 3; ++i) Turn();
    EXPECT_EQ(2, m_Probe.Notice().Count());
    EXPECT_EQ(window, m_Probe.Notice().Window());
    EXPECT_FALSE(FileExists(ChapterFileOf(recording)));
}

// The select dialog up on the recording shows the chapters as they arrive.
TEST_F(PickupTest, ADialogShownOnTheRecordingRefreshes) {
    const std::wstring recording = Recording(L"rec.ts");
    m_Probe.SelectDlg().ShowRecording(recording, ChapterFileOf(recording));
    ASSERT_EQ(0, m_Probe.SelectDlg().m_ListView.GetItemCount());
    ASSERT_TRUE(WriteBytes(Beside(recording, L".chapters.txt"), kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    TurnsToTake();
    EXPECT_EQ(2, m_Probe.SelectDlg().m_ListView.GetItemCount());
}

// The edit dialog up on the chapter file may hold chapters not saved yet,
// whichever recording it shows: recordings of one name in two folders share
// their chapter file. No pickup replaces what it lists, whether it was up
// before the turns or came up while the list was read, and 保存 then keeps
// the user's chapter and whatever the pickup saved meanwhile. Up before the
// turns, it holds the pickup back until it is hidden.
TEST_F(PickupTest, NoPickupReplacesWhatAnEditDialogUpOnTheChapterFileHolds) {
    ASSERT_TRUE(::CreateDirectoryW((m_Folder / L"a").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((m_Folder / L"b").c_str(), nullptr));
    const std::wstring played = Recording(L"b\\news.ts");
    const std::wstring other = Recording(L"a\\news.ts");
    ASSERT_EQ(ChapterFileOf(played), ChapterFileOf(other));
    const std::wstring chapterFile = ChapterFileOf(played);
    ASSERT_TRUE(WriteBytes(Beside(played, L".chapters.txt"), kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(played));
    CChapterInfo mine;
    mine.m_Time = 7000;
    mine.m_Text = L"mine";
    const struct {
        const char *m_What;
        const std::wstring &m_Shown;
        bool m_UpBeforeTheTurns;
    } kCases[] = {
        {"the recording played, up before the turns", played, true},
        {"the other recording, up before the turns", other, true},
        {"the recording played, up while the list is read", played, false},
        {"the other recording, up while the list is read", other, false},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.m_What);
        ::DeleteFileW(chapterFile.c_str());
        m_Probe.Commands().StopJobs();
        m_Probe.PickupMemory() = CPickupMemory();
        CChapterEditDlg &dialog = m_Probe.EditDlg();
        const auto showWithAnEdit = [&] {
            dialog.ShowRecording(c.m_Shown, chapterFile);
            dialog.AddPlayingPoint(mine);
            ASSERT_EQ(1, dialog.m_ListView.GetItemCount());
        };
        if (c.m_UpBeforeTheTurns) showWithAnEdit();
        for (int i = 0; i < kTurnsUnchanged; ++i) Turn();
        // The chapter file's guard held, as by another writer, so that the
        // dialog comes up before the pickup can save.
        std::unique_ptr<CFileGuard> writer;
        if (!c.m_UpBeforeTheTurns) writer.reset(new CFileGuard(chapterFile));
        m_Probe.Commands().Watch();
        if (!c.m_UpBeforeTheTurns) showWithAnEdit();
        writer.reset();
        ASSERT_TRUE(PumpUntil([&] { return !m_Probe.Worker().IsBusy(); }, 20000));
        PumpFor(30);
        if (c.m_UpBeforeTheTurns) {
            EXPECT_FALSE(FileExists(chapterFile));
        }
        ASSERT_EQ(1, dialog.m_ListView.GetItemCount()) << "the user's list, untouched";
        CChapterInfo listed;
        ASSERT_TRUE(dialog.m_ListView.GetItemChapter(0, listed));
        EXPECT_EQ(L"mine", listed.m_Text);

        const size_t pickedUp = FileExists(chapterFile) ? 2 : 0;
        ::SendMessageW(dialog.GetHandle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        ASSERT_FALSE(dialog.IsVisible()) << "saved";
        EXPECT_EQ(1 + pickedUp, Saved(played).size()) << "nothing lost";
    }

    // Hidden without an edit, the dialog lets the list in.
    ::DeleteFileW(chapterFile.c_str());
    m_Probe.PickupMemory() = CPickupMemory();
    m_Probe.EditDlg().ShowRecording(other, chapterFile);
    TurnsToTake();
    EXPECT_FALSE(FileExists(chapterFile));
    m_Probe.EditDlg().Hide();
    TurnsToTake();
    EXPECT_EQ(2u, Saved(played).size());
}

TEST_F(PickupTest, NothingIsTakenWithThePickupOffOrUnderOtherNames) {
    const std::wstring recording = Recording(L"rec.ts");
    ASSERT_TRUE(WriteBytes(Beside(recording, L".chapters.txt"), kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    CPluginSettings off;
    off.m_fPickup = false;
    m_Probe.Commands().SetSettings(off);
    Turn();
    EXPECT_FALSE(FileExists(ChapterFileOf(recording)));

    CPluginSettings other;
    other.m_ListNames = {L"{name}.list"};
    m_Probe.Commands().SetSettings(other);
    Turn();
    EXPECT_FALSE(FileExists(ChapterFileOf(recording)));
    ASSERT_TRUE(WriteBytes(Beside(recording, L".list"), kOgm));
    TurnsToTake();
    EXPECT_EQ(2u, Saved(recording).size());
}

// The memory is kept in the settings file: a list the user has emptied
// stays out after the host is started again, and the settings dialog's
// rewrite of the file keeps it.
TEST_F(PickupTest, TheMemoryOutlivesThePluginAndTheSettingsWrite) {
    const std::wstring recording = Recording(L"録画 です.ts");
    ASSERT_TRUE(WriteBytes(Beside(recording, L".chapters.txt"), kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    TurnsToTake();
    ASSERT_TRUE(DeleteAll(recording));
    ASSERT_FALSE(FileExists(ChapterFileOf(recording)));
    ASSERT_TRUE(WriteSettings(m_Probe.SettingsFile(), CPluginSettings()));
    CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 0, 0, &m_Plugin);

    CTavrelChapter again;
    CTavrelChapterProbe probe(again);
    probe.ChapterFolder() = ChapterFolder();
    probe.SettingsFile() = m_Probe.SettingsFile();
    ASSERT_EQ(1, CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 1, 0, &again));
    EXPECT_EQ(1u, probe.PickupMemory().Count());
    for (int i = 0; i <= kTurnsUnchanged; ++i) {
        probe.Commands().Watch();
        PumpUntil([&] { return !probe.Worker().IsBusy(); }, 5000);
        PumpFor(50);
    }
    EXPECT_FALSE(FileExists(ChapterFileOf(recording)));
    CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 0, 0, &again);
}

// The pickup's write of its memory is the settings file's one writer: a
// file without a byte-order mark (an older version's, or one made by hand)
// is replaced whole in UTF-16, so that a recording's name outside the
// system's code page survives, and a list the user has emptied stays out
// after the host is started again.
TEST_F(PickupTest, TheMemoryKeepsNamesOutsideTheCodePageInAFileWithoutAMark) {
    ASSERT_TRUE(WriteBytes(m_Probe.SettingsFile(), "[Pickup]\r\nEnabled=1\r\n"));
    const std::wstring recording = Recording(L"録画♪テスト.ts");
    ASSERT_TRUE(WriteBytes(Beside(recording, L".chapters.txt"), kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    TurnsToTake();
    ASSERT_EQ(2u, Saved(recording).size());
    ASSERT_TRUE(DeleteAll(recording));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(m_Probe.SettingsFile(), bytes));
    EXPECT_EQ("\xFF\xFE", bytes.substr(0, 2)) << "UTF-16 with its mark";
    const std::vector<std::wstring> kept = ReadSettingsFile(m_Probe.SettingsFile()).m_PickedUp;
    ASSERT_EQ(1u, kept.size());
    EXPECT_NE(std::wstring::npos, kept[0].find(recording));
    CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 0, 0, &m_Plugin);

    ASSERT_EQ(1, CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 1, 0, &m_Plugin));
    EXPECT_EQ(1u, m_Probe.PickupMemory().Count());
    TurnsToTake();
    EXPECT_FALSE(FileExists(ChapterFileOf(recording))) << "the emptied list stays out";
}

// A settings file past the read limit is damaged as a whole, its memory
// too: the list it names is taken.
TEST_F(PickupTest, AFilePastTheReadLimitHoldsNoMemory) {
    const std::wstring recording = Recording(L"rec.ts");
    ASSERT_TRUE(WriteBytes(Beside(recording, L".chapters.txt"), kOgm));
    CListStamp stamp;
    ASSERT_TRUE(FindListBeside(recording, CPluginSettings::DefaultListNames(), stamp));
    const std::string memory = Utf16File(L"[PickedUp]\r\nList1=" + std::to_wstring(stamp.m_Size) +
                                         L"*" + std::to_wstring(stamp.m_Written) + L"*" +
                                         stamp.m_Recording + L"*" + stamp.m_List + L"\r\n");
    ASSERT_TRUE(WriteBytesGrownTo(m_Probe.SettingsFile(), memory, kMaxSettingsFileBytes + 1));
    CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 0, 0, &m_Plugin);
    ASSERT_EQ(1, CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 1, 0, &m_Plugin));
    EXPECT_EQ(0u, m_Probe.PickupMemory().Count());
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    TurnsToTake();
    EXPECT_EQ(2u, Saved(recording).size());
}

// A settings file that another program held while the plug-in was enabled
// gives no memory then; the memory written later keeps what the file
// remembers, so that a list the user has emptied does not come back.
TEST_F(PickupTest, AFileHeldAtEnableKeepsItsMemory) {
    const std::wstring emptied = Recording(L"emptied.ts");
    ASSERT_TRUE(WriteBytes(Beside(emptied, L".chapters.txt"), kOgm));
    CPickupMemory remembered;
    CListStamp stamp;
    ASSERT_TRUE(FindListBeside(emptied, CPluginSettings::DefaultListNames(), stamp));
    remembered.Remember(stamp);
    ASSERT_TRUE(remembered.Save(m_Probe.SettingsFile()));
    CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 0, 0, &m_Plugin);
    {
        CHeldFile held(m_Probe.SettingsFile(), 0);
        ASSERT_TRUE(held.IsHeld());
        ASSERT_EQ(1, CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 1, 0, &m_Plugin));
    }
    const std::wstring other = Recording(L"other.ts");
    ASSERT_TRUE(WriteBytes(Beside(other, L".chapters.txt"), kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(other));
    TurnsToTake();
    ASSERT_EQ(2u, Saved(other).size());
    CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 0, 0, &m_Plugin);

    ASSERT_EQ(1, CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, 1, 0, &m_Plugin));
    EXPECT_EQ(2u, m_Probe.PickupMemory().Count());
    ASSERT_TRUE(m_Driver.SetFileName(emptied));
    TurnsToTake();
    EXPECT_FALSE(FileExists(ChapterFileOf(emptied)));
}

TEST_F(PickupTest, TheKeptMemoryIsReadBackBoundedAndWithoutDamagedEntries) {
    const std::wstring path = m_Folder / L"memory.ini";
    ASSERT_TRUE(WriteSettings(path, CPluginSettings()));
    CPickupMemory memory;
    for (size_t i = 0; i < CPickupMemory::kCapacity + 5; ++i) {
        CListStamp stamp;
        stamp.m_Recording = L"D:\\録画\\" + std::to_wstring(i) + L".ts";
        stamp.m_List = L"D:\\録画\\" + std::to_wstring(i) + L".chapters.txt";
        stamp.m_Size = 1000 + i;
        stamp.m_Written = 0x01DA000000000000ULL + i;
        memory.Remember(stamp);
    }
    ASSERT_TRUE(memory.Save(path));
    CPickupMemory read;
    read.Load(path);
    EXPECT_EQ(CPickupMemory::kCapacity, read.Count());
    CListStamp last;
    last.m_Recording = L"D:\\録画\\68.ts";
    last.m_List = L"D:\\録画\\68.chapters.txt";
    last.m_Size = 1068;
    last.m_Written = 0x01DA000000000000ULL + 68;
    EXPECT_TRUE(read.Knows(last));
    last.m_Size = 1067;
    EXPECT_FALSE(read.Knows(last)) << "another size is another list";

    ASSERT_TRUE(WriteBytes(path,
                           "[PickedUp]\r\nList1=12*34*C:\\a.ts*C:\\a.txt\r\n"
                           "List2=x*34*C:\\b.ts*C:\\b.txt\r\nList3=12*34*C:\\c.ts\r\n"
                           "List4=12*34**C:\\d.txt\r\nList5=garbage\r\n"));
    read.Load(path);
    EXPECT_EQ(1u, read.Count());
}

// The memory stays small: the oldest recordings go first.
TEST_F(PickupTest, TheMemoryIsBounded) {
    CPickupMemory memory;
    for (size_t i = 0; i < CPickupMemory::kCapacity + 10; ++i) {
        CListStamp stamp;
        stamp.m_Recording = L"C:\\rec\\" + std::to_wstring(i) + L".ts";
        stamp.m_List = stamp.m_Recording + L".txt";
        memory.Remember(stamp);
        memory.Remember(stamp);
    }
    EXPECT_EQ(CPickupMemory::kCapacity, memory.Count());
    CListStamp first;
    first.m_Recording = L"C:\\rec\\0.ts";
    first.m_List = first.m_Recording + L".txt";
    EXPECT_FALSE(memory.Knows(first));
}

// The watch sees a change of recording by itself, once a second, and
// changes nothing of what the commands keep.
TEST_F(PickupTest, AChangeOfRecordingIsNoticedWithoutACommand) {
    m_Probe.LastPrevTick() = 1234;
    m_Probe.CurrentIndex() = 3;
    ASSERT_TRUE(m_Driver.SetFileName(L"C:\\rec\\a.ts"));
    EXPECT_TRUE(PumpUntil([&] { return m_Probe.Commands().Watched() == L"C:\\rec\\a.ts"; }, 3000));
    ASSERT_TRUE(m_Driver.SetFileName(L"C:\\rec\\b.ts"));
    EXPECT_TRUE(PumpUntil([&] { return m_Probe.Commands().Watched() == L"C:\\rec\\b.ts"; }, 3000));
    EXPECT_EQ(L"", m_Probe.CurrentFile()) << "the commands follow the recording themselves";
    EXPECT_EQ(1234u, m_Probe.LastPrevTick());
    EXPECT_EQ(3, m_Probe.CurrentIndex());
}

// A driver that holds its mutex: each turn returns at once and is skipped;
// the pickup follows once the driver lets go.
TEST_F(PickupTest, AHeldMutexNeverBlocksTheHostsThread) {
    const std::wstring recording = Recording(L"rec.ts");
    ASSERT_TRUE(WriteBytes(Beside(recording, L".chapters.txt"), kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    ASSERT_TRUE(m_Driver.HoldMutex());
    {
        // Told by the turn's own waits, not by the clock of a loaded machine:
        // it only tries the mutex, and finds it held.
        CWaitSpy waits(::GetModuleHandleW(nullptr));
        ASSERT_TRUE(waits.Installed());
        m_Probe.Commands().Watch();
        const std::vector<CWaitSpy::CWait> tries = waits.Waits();
        ASSERT_FALSE(tries.empty());
        for (const CWaitSpy::CWait &wait : tries) {
            EXPECT_EQ(0u, wait.m_TimeoutMs);
            EXPECT_EQ(WAIT_TIMEOUT, wait.m_Result);
        }
    }
    PumpFor(2500);
    EXPECT_EQ(L"", m_Probe.Commands().Watched());
    EXPECT_FALSE(FileExists(ChapterFileOf(recording)));
    m_Driver.LetGoOfMutex();
    EXPECT_TRUE(PumpUntil([&] { return FileExists(ChapterFileOf(recording)); }, 10000));
}

// A pickup under way when the driver changes or the plug-in is switched
// off: cancelled, joined within a second, nothing saved, the thread gone.
TEST_F(PickupTest, DriverChangeAndDisableDuringAPickupCancelAndJoin) {
    const std::wstring recording = m_Folder / L"large.ts";
    ASSERT_TRUE(WriteClockStream(recording, 1200, 1600, 200));
    ASSERT_TRUE(WriteBytes(Beside(recording, L".chapters.txt"), OgmList(1000, 100, 230)));
    // Counted after a first pickup to its end: the link is open then, and
    // the system has made what it makes for a process's first thread.
    const std::wstring small = Recording(L"small.ts");
    ASSERT_TRUE(WriteBytes(Beside(small, L".chapters.txt"), kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(small));
    TurnsToTake();
    ASSERT_TRUE(FileExists(ChapterFileOf(small)));
    m_Probe.Commands().StopJobs();
    // The turns are this test's alone: the timer's would read the list
    // before the event comes.
    m_Probe.Window().StopWatch();
    // The worker reads as from a slow disk, so that the read is under way
    // when the event comes.
    CSlowReads slow(::GetModuleHandleW(nullptr), kSlowReadMs);
    ASSERT_TRUE(slow.Installed());
    const long threads = ThreadCount(), handles = HandleCount();
    for (UINT event : {TVTest::EVENT_DRIVERCHANGE, TVTest::EVENT_PLUGINENABLE}) {
        SCOPED_TRACE(testing::Message() << "event " << event);
        ASSERT_TRUE(m_Driver.SetFileName(recording));
        for (int i = 0; i < kTurnsUnchanged; ++i) Turn();
        m_Probe.Commands().Watch();
        ASSERT_TRUE(m_Probe.Worker().IsBusy());
        PumpFor(50);
        ASSERT_TRUE(m_Probe.Worker().IsBusy()) << "still reading";
        EXPECT_EQ(threads + 1, ThreadCount());
        const DWORD start = ::GetTickCount();
        EXPECT_EQ(1, CTavrelChapter::EventCallback(event, 0, 0, &m_Plugin));
        EXPECT_LT(::GetTickCount() - start, 1000u);
        EXPECT_FALSE(m_Probe.Worker().IsRunning());
        // The new driver plays nothing yet: the watch's next turn would
        // start the pickup again otherwise.
        ASSERT_TRUE(m_Driver.SetFileName(L""));
        PumpFor(1500);
        EXPECT_FALSE(FileExists(ChapterFileOf(recording)));
        EXPECT_TRUE(PumpUntil([&] { return ThreadCount() == threads; }, 2000));
        EXPECT_EQ(handles, HandleCount());
    }
}

}  // namespace

namespace {

// A list is taken only once it has stood unchanged for the turns, and only
// once its tool no longer holds it open to write: a list still being
// written is never taken half.
TEST_F(PickupTest, AListIsTakenOnceItStandsStillAndItsWriterHasLetGo) {
    const std::wstring recording = Recording(L"rec.ts");
    const std::wstring list = Beside(recording, L".chapters.txt");
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    CNoticeSeen box(m_Probe.Notice());

    // Growing by a chapter each turn: never still long enough.
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(WriteBytes(list, OgmList(n, 1000, 1000)));
        Turn();
        EXPECT_FALSE(FileExists(ChapterFileOf(recording))) << n << " chapters so far";
    }
    // Still, but its tool keeps it open to write.
    HANDLE writer = ::CreateFileW(list.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    for (int i = 0; i < 2; ++i) TurnsToTake();
    EXPECT_FALSE(FileExists(ChapterFileOf(recording)));
    ::CloseHandle(writer);
    TurnsToTake();
    EXPECT_EQ(4u, Saved(recording).size()) << "the whole list";
    EXPECT_EQ(0, box.Count());
}

// A version of the list that comes after the pickup replaces what it saved,
// while the chapter file holds just that; once the user has changed the
// file, a new version is left out and the user told, once.
TEST_F(PickupTest, ALaterVersionReplacesThePickupsChaptersUntilTheUserChangesThem) {
    const std::wstring recording = Recording(L"rec.ts");
    const std::wstring list = Beside(recording, L".chapters.txt");
    const std::wstring chapterFile = ChapterFileOf(recording);
    ASSERT_TRUE(WriteBytes(list, kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    CNoticeSeen box(m_Probe.Notice());
    TurnsToTake();
    ASSERT_EQ(2u, Saved(recording).size());

    ASSERT_TRUE(WriteBytes(list, "CHAPTER01=00:00:03.000\r\nCHAPTER01NAME=second\r\n"));
    TurnsToTake();
    ASSERT_EQ(1u, Saved(recording).size());
    EXPECT_EQ(L"second", Saved(recording)[0].m_Text);

    // The user adds a chapter with the add command's way into the file.
    CChapterInfo mine;
    mine.m_Time = 9000;
    mine.m_Text = L"mine";
    const CChapterUpdate added = UpdateChapterFile(chapterFile, [&](CChapterFileNow &now) {
        now.m_Chapters.Add(mine);
        return true;
    });
    ASSERT_FALSE(added.m_Problem);
    for (const char *third : {"CHAPTER01=00:00:04.000\r\nCHAPTER01NAME=third\r\n",
                              "CHAPTER01=00:00:05.000\r\nCHAPTER01NAME=fourth\r\n"}) {
        ASSERT_TRUE(WriteBytes(list, third));
        TurnsToTake();
        TurnsToTake();
        const std::vector<CChapterInfo> saved = Saved(recording);
        ASSERT_EQ(2u, saved.size());
        EXPECT_EQ(L"second", saved[0].m_Text);
        EXPECT_EQ(L"mine", saved[1].m_Text);
    }
    EXPECT_EQ(1, box.Count()) << "told once";
    EXPECT_NE(std::wstring::npos, box.Text().find(list));
    EXPECT_NE(std::wstring::npos, box.Text().find(chapterFile));
}

// Only a list read and refused for what it holds is remembered as tried.
// One its tool holds exclusively, and chapters that could not be saved, are
// tried again, without a box for each turn; the save's box names the
// chapter file.
TEST_F(PickupTest, WhatFailedForAWhileIsTriedAgainQuietly) {
    const std::wstring recording = Recording(L"rec.ts");
    const std::wstring list = Beside(recording, L".chapters.txt");
    const std::wstring chapterFile = ChapterFileOf(recording);
    ASSERT_TRUE(WriteBytes(list, kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    CNoticeSeen box(m_Probe.Notice());

    HANDLE tool = ::CreateFileW(list.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, tool);
    TurnsToTake();
    TurnsToTake();
    EXPECT_EQ(0, box.Count()) << "held by its tool";
    ::CloseHandle(tool);
    TurnsToTake();
    ASSERT_EQ(2u, Saved(recording).size());

    // The Chapter folder cannot be made: a file stands in its place.
    const std::wstring other = Recording(L"other.ts");
    ASSERT_TRUE(WriteBytes(Beside(other, L".chapters.txt"), kOgm));
    RemoveTree(ChapterFolder());
    ASSERT_TRUE(WriteBytes(ChapterFolder(), "not a folder"));
    ASSERT_TRUE(m_Driver.SetFileName(other));
    TurnsToTake();
    TurnsToTake();
    EXPECT_EQ(1, box.Count()) << "once";
    EXPECT_NE(std::wstring::npos, box.Text().find(ChapterFileOf(other)));
    EXPECT_EQ(std::wstring::npos, box.Text().find(Beside(other, L".chapters.txt")));
    ASSERT_TRUE(::DeleteFileW(ChapterFolder().c_str()));
    Turn();
    EXPECT_EQ(2u, Saved(other).size()) << "saved at the next turn";
    EXPECT_EQ(1, box.Count());
}

// A recording without a clock takes its positions from the playing point.
// A turn in which the driver was busy, or played from time 0 (a point that
// no line runs through from the start), leaves the list for a later turn,
// without a word.
TEST_F(PickupTest, APlayingPointThatCannotServeYetIsReadAgainLater) {
    const std::wstring recording = m_Folder / L"noclock.ts";
    ASSERT_TRUE(WriteBytes(recording, std::string(188 * 2000, '\0')));
    ASSERT_TRUE(WriteBytes(Beside(recording, L".chapters.txt"), kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    ASSERT_TRUE(m_Driver.SetTime(0));
    ASSERT_TRUE(m_Driver.SetPosition(static_cast<DWORD>(kAddBackOff), 0));
    m_Probe.Window().StopWatch();
    CNoticeSeen box(m_Probe.Notice());
    TurnsToTake();
    ASSERT_TRUE(m_Driver.HoldMutex());
    Turn();
    m_Driver.LetGoOfMutex();
    EXPECT_EQ(0, box.Count());
    EXPECT_FALSE(FileExists(ChapterFileOf(recording)));

    ASSERT_TRUE(m_Driver.SetTime(10000));
    ASSERT_TRUE(m_Driver.SetPosition(188 * 1000 + static_cast<DWORD>(kAddBackOff), 0));
    Turn();
    const std::vector<CChapterInfo> saved = Saved(recording);
    ASSERT_EQ(2u, saved.size());
    EXPECT_EQ(18800u, PositionOf(saved[0])) << "1 s of the 10 s up to the point";
    EXPECT_EQ(0, box.Count());
}

// The watch's turns look at no file on the host's thread; the worker looks
// once a turn, and not at all while a look is still out.
TEST_F(PickupTest, TheWatchLooksAtFilesOnlyOnTheWorkerOnceATurn) {
    const std::wstring recording = Recording(L"rec.ts");
    const std::wstring list = Beside(recording, L".chapters.txt");
    ASSERT_TRUE(WriteBytes(list, kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    // The turns are this test's alone.
    m_Probe.Window().StopWatch();
    CSlowReads slow(::GetModuleHandleW(nullptr), 400);
    ASSERT_TRUE(slow.Installed());
    CFileLooks looks(::GetModuleHandleW(nullptr));
    ASSERT_TRUE(looks.Installed());
    for (int i = 0; i < kTurnsUnchanged; ++i) {
        const long before = looks.OnThisThread();
        m_Probe.Commands().Watch();
        EXPECT_EQ(before, looks.OnThisThread()) << "turn " << i;
        ASSERT_TRUE(PumpUntil([&] { return !m_Probe.Worker().IsBusy(); }, 20000));
        PumpFor(30);
    }
    m_Probe.Commands().Watch();
    ASSERT_TRUE(m_Probe.Worker().IsBusy()) << "reading the recording";
    const long here = looks.OnThisThread();
    for (int i = 0; i < 5; ++i) m_Probe.Commands().Watch();
    EXPECT_EQ(here, looks.OnThisThread());
    EXPECT_TRUE(m_Probe.Worker().IsBusy());
    ASSERT_TRUE(PumpUntil([&] { return FileExists(ChapterFileOf(recording)); }, 20000));
    PumpFor(200);
    EXPECT_FALSE(m_Probe.Worker().IsBusy());
    EXPECT_EQ(kTurnsUnchanged + 1, looks.OtherThreadsLooksAt(list))
        << "one look a turn, none while one was out";
}

// A pickup that saved, then was cancelled before its outcome reached the
// host's thread (the driver changed), is remembered all the same: once the
// user has emptied what it brought, its list stays out, and a version it
// replaced raises no notice that the user changed the file.
TEST_F(PickupTest, APickupCancelledAfterItsSaveIsRemembered) {
    const char kSecond[] = "CHAPTER01=00:00:03.000\r\nCHAPTER01NAME=second\r\n";
    const struct {
        const char *m_What;
        bool m_Replaces;
    } kCases[] = {
        {"the first version", false},
        {"a version that replaces the pickup's", true},
    };
    // The turns are this test's alone.
    m_Probe.Window().StopWatch();
    int n = 0;
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.m_What);
        const std::wstring recording = Recording(L"rec" + std::to_wstring(++n) + L".ts");
        const std::wstring list = Beside(recording, L".chapters.txt");
        ASSERT_TRUE(WriteBytes(list, kOgm));
        ASSERT_TRUE(m_Driver.SetFileName(recording));
        CNoticeSeen box(m_Probe.Notice());
        if (c.m_Replaces) {
            TurnsToTake();
            ASSERT_EQ(2u, Saved(recording).size());
            ASSERT_TRUE(WriteBytes(list, kSecond));
        }
        for (int i = 0; i < kTurnsUnchanged; ++i) Turn();
        m_Probe.Commands().Watch();
        ASSERT_TRUE(WaitUntil([&] { return !m_Probe.Worker().IsBusy(); }, 20000));
        ASSERT_EQ(c.m_Replaces ? 1u : 2u, Saved(recording).size()) << "saved";
        EXPECT_EQ(1, CTavrelChapter::EventCallback(TVTest::EVENT_DRIVERCHANGE, 0, 0, &m_Plugin));

        TurnsToTake();
        EXPECT_EQ(0, box.Count()) << "nothing to tell";
        ASSERT_TRUE(DeleteAll(recording));
        TurnsToTake();
        TurnsToTake();
        EXPECT_FALSE(FileExists(ChapterFileOf(recording))) << "the emptied list stays out";
        EXPECT_EQ(0, box.Count());
    }
}

// With chapter skip on, the watch turns sooner than its period near a
// skipped segment's start (here, paused just before one). Such turns do not
// count for a list standing still: a new version that its tool writes in
// pieces is not taken after a few milliseconds, only after turns of the
// period.
TEST_F(PickupTest, TurnsSoonerThanThePeriodDoNotCountForAListStandingStill) {
    const std::wstring recording = Recording(L"rec.ts");
    const std::wstring list = Beside(recording, L".chapters.txt");
    ASSERT_TRUE(WriteBytes(list, kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    m_Probe.Window().StopWatch();
    TurnsToTake();
    ASSERT_EQ(2u, Saved(recording).size());

    CPluginSettings skip;
    skip.m_fSkip = true;
    skip.m_SkipTitles = {L"a"};
    m_Probe.Commands().SetSettings(skip);
    ASSERT_TRUE(m_Driver.SetTime(900));
    ASSERT_TRUE(m_Driver.SetPosition(static_cast<DWORD>(PositionOfTime(900)), 0));
    Turn();
    // The first piece of the new version.
    ASSERT_TRUE(WriteBytes(list, "CHAPTER01=00:00:03.000\r\nCHAPTER01NAME=x\r\n"));
    ASSERT_LT(m_Probe.Commands().NextLookMs(), CChapterCommands::kWatchPeriodMs);
    for (int i = 0; i < 2 * (kTurnsUnchanged + 1); ++i) Turn();
    EXPECT_EQ(2u, Saved(recording).size()) << "a piece taken";

    CPluginSettings off;
    m_Probe.Commands().SetSettings(off);
    Turn();
    TurnsToTake();
    ASSERT_EQ(1u, Saved(recording).size()) << "taken by turns of the period";
}

}  // namespace

namespace {

class CImportHeard : public CImportReceiver {
public:
    void ImportDone(const std::wstring &, bool, const CImportedChapters &,
                    const CProblem &) override {
        ++m_Heard;
    }
    int m_Heard = 0;
};

// The edit dialog's close after its import was stopped with 中止 stops no
// pickup that is under way: nothing of the dialog's is out any more.
TEST_F(PickupTest, AnAbortedImportsDialogClosingLeavesThePickupBe) {
    const std::wstring recording = Recording(L"rec.ts");
    ASSERT_TRUE(WriteBytes(Beside(recording, L".chapters.txt"), kOgm));
    const std::wstring shown = Recording(L"shown.ts");
    const std::wstring imported = m_Folder / L"import.chapters.txt";
    ASSERT_TRUE(WriteBytes(imported, kOgm));
    ASSERT_TRUE(m_Driver.SetFileName(recording));
    // The turns are this test's alone: a later turn would take the list
    // again after a stop.
    m_Probe.Window().StopWatch();
    for (int i = 0; i < kTurnsUnchanged; ++i) Turn();

    CSlowReads slow(::GetModuleHandleW(nullptr), 200);
    ASSERT_TRUE(slow.Installed());
    CImportHeard heard;
    std::shared_ptr<CJobState> import =
        m_Probe.Commands().StartImport(imported, shown, CChapterData(), heard);
    ASSERT_TRUE(import != nullptr);
    // 中止, and the worker drops the job.
    const std::weak_ptr<CJobState> out = import;
    import->Cancel();
    import.reset();
    ASSERT_TRUE(PumpUntil([&] { return out.expired(); }, 5000));
    m_Probe.Commands().Watch();
    ASSERT_TRUE(m_Probe.Worker().IsBusy());
    m_Probe.Commands().StopImports();  // the dialog closes
    EXPECT_TRUE(PumpUntil([&] { return FileExists(ChapterFileOf(recording)); }, 20000));
    EXPECT_EQ(0, heard.m_Heard);
}

}  // namespace
