// A dialog shows the chapters of one recording, names it in its caption, and
// asks at the click whether the driver plays it: a dialog left on first.mkv
// while the player has moved on to second.mkv neither takes second.mkv's
// playing point into first.mkv's list nor hands it to an import. Every case
// runs twice: with a command between the driver's change and the click (the
// commands then follow second.mkv), and with the click next. And a chapter
// file that changes reaches the select dialog up on it.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogFixture.h"
#include "fakedriver/FakeDriver.h"

using namespace dialog_driver;
using testing_support::Chapter;
using testing_support::WriteBytes;

namespace {

const wchar_t kNotPlayedAdd[] =
    L"このダイアログに表示している録画は再生中ではないため、チャプターを追加できません。\r\n";

// (position, time, title) of every chapter, in their order.
struct Row3 {
    ULONGLONG position;
    DWORD time;
    std::wstring title;
    bool operator==(const Row3 &o) const {
        return position == o.position && time == o.time && title == o.title;
    }
};
std::ostream &operator<<(std::ostream &os, const Row3 &r) {
    return os << r.position << "@" << r.time;
}
std::vector<Row3> RowsOf(const CChapterData *pData) {
    std::vector<Row3> rows;
    CChapterInfo info;
    for (int i = 0; pData != nullptr && pData->GetAt(i, info); ++i)
        rows.push_back(Row3{PositionOf(info), info.m_Time, info.m_Text});
    return rows;
}
std::vector<Row3> RowsOfList(HWND hList) {
    std::vector<Row3> rows;
    for (int i = 0; i < ItemCount(hList); ++i) {
        const auto pInfo = ItemChapter(hList, i);
        rows.push_back(Row3{PositionOf(*pInfo), pInfo->m_Time, pInfo->m_Text});
    }
    return rows;
}

class RecordingDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Recordings on disk without a clock, long enough for every position
        // here.
        const std::string flat(64 * 1024, '\0');
        ASSERT_TRUE(WriteBytes(m_First, flat));
        ASSERT_TRUE(WriteBytes(m_Second, flat));
        ASSERT_TRUE(m_Driver.Create());
        m_Driver.SetServing(false);
    }
    void TearDown() override {
        m_Probe.CloseLink();
        DialogTest::TearDown();
    }
    // Both chapter files as the case starts, the driver on first.mkv and the
    // dialog shown by its command.
    void ShowOnFirst(CChapterDialog &dialog, bool edit) {
        CChapterData first, second;
        first.Add(Chapter(5000, 50, L"first's"));
        second.Add(Chapter(7000, 70, L"second's"));
        ASSERT_TRUE(first.Save(ChapterFile(L"first.ini")));
        ASSERT_TRUE(second.Save(ChapterFile(L"second.ini")));
        dialog.Hide();
        ASSERT_TRUE(m_Driver.SetFileName(m_First));
        if (edit)
            m_Probe.Commands().ToggleEditDialog();
        else
            m_Probe.Commands().ToggleSelectDialog();
        ASSERT_TRUE(::IsWindowVisible(dialog.GetHandle()));
    }
    // The player on second.mkv, at 90 ms and 30,000 bytes past the back-off:
    // off the line through first.mkv's chapter, so that an import that took
    // it as a known point would show.
    void MoveOn(bool commandBetween) {
        ASSERT_TRUE(m_Driver.SetFileName(m_Second));
        ASSERT_TRUE(m_Driver.SetPosition(2096952 + 30000, 0));
        ASSERT_TRUE(m_Driver.SetTime(90));
        if (commandBetween) {
            m_Probe.Commands().Run(COMMAND_NEXT_CHAPTER);
            ASSERT_EQ(m_Second, m_Probe.CurrentFile());
        }
    }
    std::vector<Row3> Saved(const std::wstring &name) {
        return RowsOf(CChapterData::Load(ChapterFile(name)).get());
    }
    std::wstring ListFile(const std::string &bytes) {
        const std::wstring path = m_Folder / (L"list" + std::to_wstring(++m_Lists) + L".txt");
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }

    const std::vector<Row3> kFirstSaved = {{5000, 50, L"first's"}};
    const std::vector<Row3> kSecondSaved = {{7000, 70, L"second's"}};
    std::wstring m_First = m_Folder / L"first.mkv";
    std::wstring m_Second = m_Folder / L"second.mkv";
    CFakeDriver m_Driver;
    int m_Lists = 0;
};

const char *Between(bool commandBetween) {
    return commandBetween ? "a command between" : "the click next";
}

TEST_F(RecordingDialogTest, TheCaptionNamesTheRecordingShown) {
    ShowOnFirst(m_Probe.EditDlg(), true);
    EXPECT_EQ(L"first.mkv - チャプターの編集", WindowText(EditDlg()));
    ShowOnFirst(m_Probe.SelectDlg(), false);
    EXPECT_EQ(L"first.mkv - チャプターの選択", WindowText(SelectDlg()));
    // Shown again on the other recording, the caption follows.
    m_Probe.EditDlg().Hide();
    ASSERT_TRUE(m_Driver.SetFileName(m_Second));
    m_Probe.Commands().ToggleEditDialog();
    EXPECT_EQ(L"second.mkv - チャプターの編集", WindowText(EditDlg()));
}

// 追加 adds nothing to either recording and says why; 保存 then writes
// first.mkv's chapters as they were.
TEST_F(RecordingDialogTest, AddWhileAnotherRecordingPlaysAddsNothingAndSaysWhy) {
    for (bool commandBetween : {false, true}) {
        SCOPED_TRACE(Between(commandBetween));
        ShowOnFirst(m_Probe.EditDlg(), true);
        MoveOn(commandBetween);
        testing_support::CMessageBoxCatcher box({EditDlg()});
        Click(EditDlg(), IDC_ADD);
        EXPECT_EQ(1, box.Count());
        EXPECT_EQ(L"チャプターの編集", box.Caption());
        EXPECT_EQ(kNotPlayedAdd + m_First, box.Text());
        EXPECT_EQ(kFirstSaved, RowsOfList(EditList()));
        Click(EditDlg(), IDOK);
        EXPECT_EQ(kFirstSaved, Saved(L"first.ini"));
        EXPECT_EQ(kSecondSaved, Saved(L"second.ini"));
    }
}

// Back on the recording shown, 追加 works again, without a command between.
TEST_F(RecordingDialogTest, AddWorksAgainOnceTheRecordingShownPlaysAgain) {
    ShowOnFirst(m_Probe.EditDlg(), true);
    MoveOn(false);
    ASSERT_TRUE(m_Driver.SetFileName(m_First));
    testing_support::CMessageBoxCatcher box({EditDlg()});
    Click(EditDlg(), IDC_ADD);
    EXPECT_EQ(0, box.Count());
    EXPECT_EQ((std::vector<Row3>{{5000, 50, L"first's"}, {30000, 90, L""}}),
              RowsOfList(EditList()));
}

// The add key marks the recording played, as when no dialog is up: saved at
// once into its chapter file; the dialog and first.mkv's file stay as they
// were.
TEST_F(RecordingDialogTest, TheAddKeyWhileTheEditDialogShowsAnotherRecordingSavesIntoThePlayedOne) {
    for (bool commandBetween : {false, true}) {
        SCOPED_TRACE(Between(commandBetween));
        ShowOnFirst(m_Probe.EditDlg(), true);
        MoveOn(commandBetween);
        testing_support::CMessageBoxCatcher box({EditDlg()});
        m_Probe.Commands().Run(COMMAND_ADD_CHAPTER);
        EXPECT_EQ(0, box.Count());
        EXPECT_EQ(kFirstSaved, RowsOfList(EditList()));
        EXPECT_EQ((std::vector<Row3>{{7000, 70, L"second's"}, {30000, 90, L""}}),
                  Saved(L"second.ini"));
        EXPECT_EQ(kFirstSaved, Saved(L"first.ini"));
        Click(EditDlg(), IDOK);
        EXPECT_EQ(kFirstSaved, Saved(L"first.ini")) << "保存 writes what the dialog showed";
    }
}

// With no playing point the dialog's own chapters are the only known
// points: 100 ms lies at twice 50 ms's position.
TEST_F(RecordingDialogTest, AnImportWhileAnotherRecordingPlaysUsesNoPlayingPoint) {
    for (bool commandBetween : {false, true}) {
        SCOPED_TRACE(Between(commandBetween));
        ShowOnFirst(m_Probe.EditDlg(), true);
        MoveOn(commandBetween);
        testing_support::CMessageBoxCatcher box({EditDlg()});
        DropFiles(EditDlg(), {ListFile("CHAPTER01=00:00:00.100\r\nCHAPTER01NAME=x\r\n")});
        ASSERT_TRUE(m_Probe.FinishJobs());
        EXPECT_EQ(0, box.Count()) << box.Text();
        EXPECT_EQ((std::vector<Row3>{{5000, 50, L"first's"}, {10000, 100, L"x"}}),
                  RowsOfList(EditList()));
    }
}

// The select dialog's list is what its chapter file holds after every change
// of the file: a save from the edit dialog, an import saved there, the add
// key, and another program's write, which the next command or show finds.
TEST_F(RecordingDialogTest, TheSelectDialogShowsWhatItsFileHoldsAfterASave) {
    ShowOnFirst(m_Probe.SelectDlg(), false);
    m_Probe.Commands().ToggleEditDialog();
    ASSERT_TRUE(m_Driver.SetPosition(2096952 + 9000, 0));
    ASSERT_TRUE(m_Driver.SetTime(90));
    Click(EditDlg(), IDC_ADD);
    EXPECT_EQ(kFirstSaved, RowsOfList(SelectList())) << "unsaved until 保存";
    Click(EditDlg(), IDOK);
    EXPECT_EQ(Saved(L"first.ini"), RowsOfList(SelectList()));
    EXPECT_EQ(2, ItemCount(SelectList()));
}

TEST_F(RecordingDialogTest, TheSelectDialogShowsWhatItsFileHoldsAfterAnImportSaved) {
    ShowOnFirst(m_Probe.SelectDlg(), false);
    m_Probe.Commands().ToggleEditDialog();
    // The playing point on the line through the chapter listed.
    ASSERT_TRUE(m_Driver.SetPosition(2096952 + 10000, 0));
    ASSERT_TRUE(m_Driver.SetTime(100));
    DropFiles(EditDlg(), {ListFile("CHAPTER01=00:00:00.100\r\nCHAPTER01NAME=x\r\n"
                                   "CHAPTER02=00:00:00.020\r\nCHAPTER02NAME=y\r\n")});
    ASSERT_TRUE(m_Probe.FinishJobs());
    ASSERT_EQ(3, ItemCount(EditList()));
    EXPECT_EQ(kFirstSaved, RowsOfList(SelectList())) << "unsaved until 保存";
    Click(EditDlg(), IDOK);
    EXPECT_EQ((std::vector<Row3>{{2000, 20, L"y"}, {5000, 50, L"first's"}, {10000, 100, L"x"}}),
              RowsOfList(SelectList()));
    EXPECT_EQ(Saved(L"first.ini"), RowsOfList(SelectList()));
}

// The console importer, or any program, writes the file while the plug-in
// is up: nothing tells the dialog, so the next command, whichever it is,
// reads the file again; one that finds the file as it was leaves the list
// and its selection alone.
TEST_F(RecordingDialogTest, TheSelectDialogCatchesUpWithAnotherProgramsWriteOnTheNextCommand) {
    ShowOnFirst(m_Probe.SelectDlg(), false);
    CChapterData written;
    written.Add(Chapter(5000, 50, L"first's"));
    written.Add(Chapter(6000, 60, L"imported"));
    for (int id :
         {COMMAND_NEXT_CHAPTER, COMMAND_PREV_CHAPTER, COMMAND_ADD_CHAPTER, COMMAND_EDIT_CHAPTER}) {
        SCOPED_TRACE(id);
        m_Probe.EditDlg().Hide();
        CChapterData one;
        one.Add(Chapter(5000, 50, L"first's"));
        ASSERT_TRUE(one.Save(ChapterFile(L"first.ini")));
        m_Probe.SelectDlg().Show();
        ASSERT_EQ(kFirstSaved, RowsOfList(SelectList()));

        ASSERT_TRUE(written.Save(ChapterFile(L"first.ini")));
        EXPECT_EQ(kFirstSaved, RowsOfList(SelectList())) << "nothing has told it yet";
        // At a chapter's time: the add key finds it there and adds nothing.
        ASSERT_TRUE(m_Driver.SetTime(60));
        m_Probe.Commands().Run(id);
        EXPECT_EQ(RowsOf(&written), RowsOfList(SelectList()));
        EXPECT_EQ(RowsOf(&written), Saved(L"first.ini"));

        Select(SelectList(), 1);
        m_Probe.Commands().Run(COMMAND_NEXT_CHAPTER);
        EXPECT_EQ(1, SelectedItem(SelectList())) << "the file as it was: not read again";
    }
}

}  // namespace
