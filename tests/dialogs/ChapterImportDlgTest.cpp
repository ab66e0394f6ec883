// Chapter lists of other tools imported into the edit dialog: dropped on it
// from Explorer, with positions from the recording's clock or, without one,
// from the points whose time and position are known.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogFixture.h"
#include "dialogs/Messages.h"
#include "fakedriver/FakeDriver.h"
#include "support/BackgroundKit.h"
#include "support/CallSpies.h"
#include "support/TransportStreams.h"

using namespace dialog_driver;
using testing_support::Chapter;
using testing_support::WriteBytes;

namespace {

const char kTwoChapters[] =
    u8"CHAPTER01=00:00:05.000\r\nCHAPTER01NAME=前半\r\n"
    u8"CHAPTER02=00:00:20.000\r\nCHAPTER02NAME=後半\r\n";

class ImportDialogTest : public DialogTest {
protected:
    HWND List() { return EditList(); }
    // The edit dialog up on recording, its chapters these.
    void ShowOn(const std::wstring &recording, const std::vector<CChapterInfo> &chapters) {
        CChapterData data;
        for (const CChapterInfo &c : chapters) data.Add(c);
        ::DeleteFileW(ChapterFile().c_str());
        if (!chapters.empty()) {
            ASSERT_TRUE(data.Save(ChapterFile()));
        }
        m_Probe.EditDlg().ShowRecording(recording, ChapterFile());
    }
    // A recording of size bytes that holds no transport stream.
    std::wstring NoClock(const wchar_t *name, size_t size = 3000000) {
        const std::wstring path = m_Folder / name;
        EXPECT_TRUE(WriteBytes(path, std::string(size, 'x')));
        return path;
    }
    std::wstring List(const std::string &bytes) {
        const std::wstring path = m_Folder / (L"list" + std::to_wstring(++m_Lists) + L".txt");
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }

    int m_Lists = 0;
};

// No transport stream: the recording has no clock to read, and the chapters
// listed give the rate, through (0, 0) and on past the last of them.
TEST_F(ImportDialogTest, ADroppedListGoesInByPositionUnsavedWithItsFirstChapterSelected) {
    ShowOn(NoClock(L"rec.mkv"), {Chapter(1000000, 10000, L"c")});
    Select(List(), 0);
    testing_support::CMessageBoxCatcher box({EditDlg()});
    DropFiles(EditDlg(), {List(kTwoChapters)});
    ASSERT_TRUE(m_Probe.FinishJobs());
    EXPECT_EQ(0, box.Count()) << "chapters added say nothing";
    EXPECT_EQ(std::vector<ULONGLONG>({500000, 1000000, 2000000}), Positions(List()));
    EXPECT_EQ(L"前半|c|後半|", [this] {
        std::wstring titles;
        for (const Row &row : Rows(List())) titles += row.title + L"|";
        return titles;
    }());
    EXPECT_EQ(0, SelectedItem(List()));
    EXPECT_EQ(L"前半", Text(EditDlg(), IDC_TITLE));
    EXPECT_EQ(1u, CChapterData::Load(ChapterFile())->GetCount()) << "unsaved until 保存";

    // The same list again: every chapter is there already, and the dialog
    // says so, or nothing would show that the list was read at all.
    const std::wstring again = List(kTwoChapters);
    DropFiles(EditDlg(), {again});
    ASSERT_TRUE(m_Probe.FinishJobs());
    EXPECT_EQ(3, ItemCount(List()));
    ASSERT_EQ(1, box.Count());
    EXPECT_EQ(L"チャプターの編集", box.Caption());
    EXPECT_EQ(NothingImportedMessage(again, 2), box.Text());
    EXPECT_EQ(0, SelectedItem(List())) << "the selection stays";
}

// Two chapters of a list at one time are two chapters, in the list's order,
// after the chapters at that position that were there before.
TEST_F(ImportDialogTest, ChaptersOfTheListAtOneTimeAllGoInInTheirOrder) {
    ShowOn(NoClock(L"rec.mkv"), {Chapter(500000, 5000, L"at 5 s"), Chapter(1000000, 10000, L"c")});
    DropFiles(EditDlg(), {List("CHAPTER01=00:00:06.000\r\nCHAPTER01NAME=a\r\n"
                               "CHAPTER02=00:00:06.000\r\nCHAPTER02NAME=b\r\n")});
    ASSERT_TRUE(m_Probe.FinishJobs());
    std::wstring titles;
    for (const Row &row : Rows(List())) titles += row.title + L"|";
    EXPECT_EQ(L"at 5 s|a|b|c|", titles);
    EXPECT_EQ(std::vector<ULONGLONG>({500000, 600000, 600000, 1000000}), Positions(List()));
    EXPECT_EQ(1, SelectedItem(List()));
}

// A transport stream of its own: a PCR every ten packets, ten milliseconds
// apart, the clock starting at an hour. Time t is at the packet of PCR
// floor(t / 10).
TEST_F(ImportDialogTest, PositionsComeFromTheRecordingsClock) {
    const DWORD kPackets = 3000;
    std::string stream(kPackets * 188, '\0');
    BYTE *bytes = reinterpret_cast<BYTE *>(&stream[0]);
    for (DWORD i = 0; i < kPackets; ++i) {
        if (i % 10 == 0)
            testing_support::WritePcrPacket(bytes + i * 188, 188, 0x100,
                                            (3600000ULL + i) * testing_support::kTicksPerMs);
        else
            testing_support::WritePayloadPacket(bytes + i * 188, 188, i);
    }
    const std::wstring recording = m_Folder / L"rec.ts";
    ASSERT_TRUE(WriteBytes(recording, stream));
    ShowOn(recording, {});
    DropFiles(EditDlg(), {List("CHAPTER01=00:00:00.105\r\nCHAPTER02=00:00:02.000\r\n")});
    ASSERT_TRUE(m_Probe.FinishJobs());
    EXPECT_EQ(std::vector<ULONGLONG>({100 * 188, 2000 * 188}), Positions(List()));
    EXPECT_EQ(105u, ItemChapter(List(), 0)->m_Time);

    // A chapter that 追加 put at 2 s lies 2,096,952 bytes before the
    // driver's position, never at the packet of its time: it is there
    // already all the same, and only the 1 s chapter goes in.
    ShowOn(recording, {Chapter(5, 2000, L"追加")});
    DropFiles(EditDlg(), {List("CHAPTER01=00:00:01.000\r\nCHAPTER02=00:00:02.000\r\n")});
    ASSERT_TRUE(m_Probe.FinishJobs());
    EXPECT_EQ(std::vector<ULONGLONG>({5, 1000 * 188}), Positions(List()));

    // Made for a longer recording: refused whole.
    testing_support::CMessageBoxCatcher box({EditDlg()});
    DropFiles(EditDlg(), {List("CHAPTER01=00:00:01.000\r\nCHAPTER02=00:10:00.000\r\n")});
    ASSERT_TRUE(m_Probe.FinishJobs());
    EXPECT_EQ(1, box.Count());
    EXPECT_EQ(2, ItemCount(List()));
}

// While the recording shown is the one played, the playing point is a point
// whose time and position are both known: where 追加 would put a chapter,
// 2,096,952 bytes before the driver's position, as the chapters listed lie.
TEST_F(ImportDialogTest, ThePlayingPointServesARecordingWithoutAClock) {
    CFakeDriver driver;
    ASSERT_TRUE(driver.Create());
    ASSERT_TRUE(driver.SetFileName(NoClock(L"rec.mkv")));
    ASSERT_TRUE(driver.SetTime(100000));
    ASSERT_TRUE(driver.SetPosition(10000000 + 2096952, 0));
    m_Probe.Commands().ToggleEditDialog();
    ASSERT_TRUE(::IsWindowVisible(EditDlg()));
    DropFiles(EditDlg(), {List(kTwoChapters)});
    ASSERT_TRUE(m_Probe.FinishJobs());
    EXPECT_EQ(std::vector<ULONGLONG>({500000, 2000000}), Positions(List()));
}

// The reason is shown, and the list, its selection and the chapter file
// stay as they were.
TEST_F(ImportDialogTest, AListThatCannotBeImportedSaysWhyAndChangesNothing) {
    const struct {
        const char *what;
        std::string bytes;
        std::wstring recording;
    } cases[] = {
        {"not a chapter list", "\x01\x02garbage\xFF", NoClock(L"rec.mkv")},
        {"nothing to interpolate from", kTwoChapters, NoClock(L"other.mkv")},
        {"a recording that is not there", kTwoChapters, m_Folder / L"missing.ts"},
        {"past the end of a recording without a clock", "CHAPTER01=01:00:00.000\r\n",
         NoClock(L"rec.mkv")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bool withChapters = c.recording == m_Folder / L"rec.mkv";
        ShowOn(c.recording, withChapters ? std::vector<CChapterInfo>{Chapter(100, 1, L"a"),
                                                                     Chapter(200, 2, L"b")}
                                         : std::vector<CChapterInfo>{});
        if (withChapters) Select(List(), 1);
        const std::wstring list = List(c.bytes);
        testing_support::CMessageBoxCatcher box({EditDlg()});
        DropFiles(EditDlg(), {list});
        ASSERT_TRUE(m_Probe.FinishJobs());
        ASSERT_EQ(1, box.Count());
        EXPECT_EQ(L"チャプターの編集", box.Caption());
        const std::wstring head = L"チャプターをインポートできませんでした。\r\n" + list + L"\r\n";
        EXPECT_EQ(head, box.Text().substr(0, head.size()));
        EXPECT_GT(box.Text().size(), head.size()) << "with the reason";
        EXPECT_EQ(withChapters ? 2 : 0, ItemCount(List()));
        EXPECT_EQ(withChapters ? 1 : -1, SelectedItem(List()));
        EXPECT_EQ(withChapters, testing_support::FileExists(ChapterFile()));
    }
}

// A folder where the list or the recording should be says that it is a
// folder, not only that access is denied.
TEST_F(ImportDialogTest, AFolderForTheListOrTheRecordingSaysItIsAFolder) {
    const std::wstring folder = m_Folder / L"list.txt";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring recordingFolder = m_Folder / L"rec.ts";
    ASSERT_TRUE(::CreateDirectoryW(recordingFolder.c_str(), nullptr));
    const struct {
        const char *what;
        std::wstring list, recording, reason;
    } cases[] = {
        {"a folder dropped", folder, NoClock(L"rec.mkv"), L"ファイルではなくフォルダーです。"},
        {"a folder for the recording", List(kTwoChapters), recordingFolder,
         L"録画ファイル「" + recordingFolder + L"」はファイルではなくフォルダーです。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ShowOn(c.recording, {});
        testing_support::CMessageBoxCatcher box({EditDlg()});
        DropFiles(EditDlg(), {c.list});
        ASSERT_TRUE(m_Probe.FinishJobs());
        ASSERT_EQ(1, box.Count());
        EXPECT_EQ(L"チャプターをインポートできませんでした。\r\n" + c.list + L"\r\n" + c.reason,
                  box.Text());
        EXPECT_EQ(0, ItemCount(List()));
    }
}

// A long list on a large recording: the import runs in the background with
// its progress and 中止 shown; 中止 drops it, and nothing of it reaches the
// list or the chapter file; closing the dialog does the same; left to run,
// its chapters arrive and the progress goes away.
class LongImportDialogTest : public ImportDialogTest {
protected:
    void SetUp() override {
        ImportDialogTest::SetUp();
        m_Recording = m_Folder / L"large.ts";
        ASSERT_TRUE(testing_support::WriteClockStream(m_Recording, 1200, 1600, 200));
        m_List = List(testing_support::OgmList(1000, 100, 230));
        ASSERT_TRUE(m_Slow.Installed());
    }
    bool Shown(int id) { return ::IsWindowVisible(::GetDlgItem(EditDlg(), id)) != FALSE; }
    int Progress() {
        return static_cast<int>(
            ::SendDlgItemMessageW(EditDlg(), IDC_IMPORT_PROGRESS, PBM_GETPOS, 0, 0));
    }
    // Dropped, and under way with its progress shown.
    void Start() {
        ShowOn(m_Recording, {Chapter(100, 1, L"a")});
        ASSERT_FALSE(Shown(IDC_ABORT));
        DropFiles(EditDlg(), {m_List});
        ASSERT_TRUE(m_Probe.EditDlg().IsImporting());
        EXPECT_TRUE(Shown(IDC_ABORT));
        EXPECT_TRUE(Shown(IDC_IMPORT_PROGRESS));
        EXPECT_TRUE(testing_support::PumpUntil([&] { return Progress() > 0; }, 5000));
        ASSERT_TRUE(m_Probe.Worker().IsBusy()) << "still reading";
    }

    std::wstring m_Recording, m_List;
    // The worker reads the recording as from a slow disk, not from the
    // cache, in which the clock reads it before the progress is seen.
    testing_support::CSlowReads m_Slow{::GetModuleHandleW(nullptr), testing_support::kSlowReadMs};
};

TEST_F(LongImportDialogTest, AbortDropsTheImportAndChangesNothing) {
    Start();
    EXPECT_EQ(1, ItemCount(List()));
    testing_support::CMessageBoxCatcher box({EditDlg()});
    Click(EditDlg(), IDC_ABORT);
    EXPECT_FALSE(m_Probe.EditDlg().IsImporting());
    EXPECT_FALSE(Shown(IDC_ABORT));
    EXPECT_FALSE(Shown(IDC_IMPORT_PROGRESS));
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !m_Probe.Worker().IsBusy(); }, 1000))
        << "the read stops within a second";
    testing_support::PumpFor(100);
    EXPECT_EQ(0, box.Count()) << "nothing is said of an import the user stopped";
    EXPECT_EQ(1, ItemCount(List()));
    EXPECT_EQ(1u, CChapterData::Load(ChapterFile())->GetCount());
}

// The close waits for the worker at most its second and sees it end: told
// by that wait's own result, which a loaded machine's clock cannot blur.
TEST_F(LongImportDialogTest, ClosingTheDialogCancelsAndJoins) {
    Start();
    testing_support::CWaitSpy waits(::GetModuleHandleW(nullptr));
    ASSERT_TRUE(waits.Installed());
    Click(EditDlg(), IDCANCEL);
    const std::vector<testing_support::CWaitSpy::CWait> joins = waits.ThreadWaits();
    ASSERT_EQ(1u, joins.size()) << "the worker waited for";
    EXPECT_LE(joins[0].m_TimeoutMs, CWorker::kStopWaitMs);
    EXPECT_EQ(WAIT_OBJECT_0, joins[0].m_Result) << "joined";
    EXPECT_FALSE(m_Probe.Worker().IsRunning());
    testing_support::PumpFor(100);
    m_Probe.EditDlg().ShowRecording(m_Recording, ChapterFile());
    EXPECT_EQ(1, ItemCount(List()));
    EXPECT_FALSE(Shown(IDC_ABORT));
}

TEST_F(LongImportDialogTest, LeftToRunItsChaptersArrive) {
    Start();
    ASSERT_TRUE(m_Probe.FinishJobs());
    EXPECT_EQ(1001, ItemCount(List()));
    EXPECT_FALSE(Shown(IDC_ABORT));
    EXPECT_EQ(1u, CChapterData::Load(ChapterFile())->GetCount()) << "unsaved until 保存";
}

}  // namespace
