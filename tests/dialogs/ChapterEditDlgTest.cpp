// The chapter edit dialog, driven through its controls: adding at the
// driver's position, deleting, retitling, saving and jumping.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>

#include "DialogFixture.h"
#include "chapter/ChapterStore.h"
#include "fakedriver/FakeDriver.h"
#include "support/ImportSpy.h"

using namespace dialog_driver;
using testing_support::Chapter;

namespace {

// Tests act on the dialog as a user does, by clicks and text in its controls, and read the result
// from the list, the chapter file or the owner's chapters. FillEdit puts chapters straight into
// the list, while Show loads them from m_FilePath. A test that adds at the driver's position calls
// Link first.
class EditDialogTest : public DialogTest {
protected:
    CChapterEditDlg &Dlg() { return m_Probe.EditDlg(); }
    HWND List() { return EditList(); }
    // Each title is followed by a bar, so an empty title still shows: "a" and an empty one give
    // "a||", and an empty list gives an empty string.
    std::wstring Titles() {
        std::wstring titles;
        for (const Row &row : Rows(List())) titles += row.title + L"|";
        return titles;
    }
    // The driver for this process, with the owner's link open to it, playing
    // the recording that the dialog shows.
    void Link(const std::wstring &recording = L"C:\\rec\\rec.ts") {
        // The driver is created before the link is opened, since the link is opened to it. The
        // helper returns void because ASSERT_TRUE can stand only in a function without a result.
        ASSERT_TRUE(m_Driver.Create());
        ASSERT_TRUE(m_Probe.OpenLink());
        ASSERT_TRUE(m_Driver.SetFileName(recording));
        Dlg().m_Recording = recording;
    }
    // Position and time are set before the click, because the click is what makes the dialog read
    // them.
    void AddAt(ULONGLONG position, DWORD time) {
        // The 64-bit position goes over in two halves, low first: 0x100000000 becomes 0 and 1.
        ASSERT_TRUE(
            m_Driver.SetPosition(static_cast<DWORD>(position), static_cast<DWORD>(position >> 32)));
        ASSERT_TRUE(m_Driver.SetTime(time));
        Click(EditDlg(), IDC_ADD);
    }
    // The owner's chapter list as positions and titles.
    static std::vector<std::pair<ULONGLONG, std::wstring>> Contents(const CChapterData *pData) {
        std::vector<std::pair<ULONGLONG, std::wstring>> contents;
        // A null list gives an empty result, so a chapter file that could not be loaded fails a
        // comparison instead of crashing the test.
        for (DWORD i = 0; pData != nullptr && i < pData->GetCount(); ++i) {
            CChapterInfo info;
            EXPECT_TRUE(pData->GetAt(static_cast<int>(i), info));
            contents.emplace_back(PositionOf(info), info.m_Text);
        }
        return contents;
    }

    CFakeDriver m_Driver;
};

TEST_F(EditDialogTest, AddPlacesTheChapterAFixedDistanceBeforeTheDriver) {
    Link();
    // The chapter lies at the driver's position less 2096952, and at 0 where that would fall below
    // the start: 2096951 gives 0 and 2096953 gives 1. The two last rows need the subtraction done
    // on the whole 64 bits: 4294967296 - 2096952 = 4292870344.
    struct Case {
        ULONGLONG driver;
        ULONGLONG chapter;
    } const cases[] = {
        {0, 0},
        {2096951, 0},
        {2096952, 0},
        {2096953, 1},
        {0x100000000ULL, 4292870344ULL},  // borrows from the high half
        {0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFFULL - 2096952},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.driver);
        // Emptied for each case, so that the new chapter is item 0.
        Dlg().m_ListView.ClearList();
        // Text left over from before: the empty box expected below shows that selecting the new,
        // untitled chapter refreshed it.
        SetText(EditDlg(), IDC_TITLE, L"stale");
        AddAt(c.driver, 3723456);
        ASSERT_EQ(1, ItemCount(List()));
        const std::unique_ptr<CChapterInfo> pInfo = ItemChapter(List(), 0);
        ASSERT_NE(nullptr, pInfo);
        EXPECT_EQ(c.chapter, PositionOf(*pInfo));
        EXPECT_EQ(3723456u, pInfo->m_Time);
        EXPECT_EQ(L"", pInfo->m_Text);
        // 3723456 ms are 3600000 + 2 x 60000 + 3456, shown as 01:02:03.456.
        EXPECT_EQ(L"01:02:03.456", Rows(List())[0].time);
        EXPECT_EQ(0, SelectedItem(List()));
        EXPECT_EQ(0, FocusedItem(List()));
        EXPECT_EQ(L"", Text(EditDlg(), IDC_TITLE));
        // The new chapter is selected with the button enabled, so it can be titled at once.
        EXPECT_TRUE(IsEnabled(EditDlg(), IDC_SET));
    }
}

TEST_F(EditDialogTest, AddInsertsAfterEveryChapterAtAnEqualOrLowerPosition) {
    Link();
    // Added to the wanted position to cancel the distance that adding takes off: with the driver
    // at 50 + 2096952 the chapter lands at 50.
    const ULONGLONG kBack = 2096952;
    // The list as shown: positions 100, 200, 200, 300 (c0..c3).
    struct Case {
        const char *where;
        ULONGLONG position;
        // The number of chapters at or before the new position: for 200 these are 100, 200 and
        // 200, so 3.
        int index;
    } const cases[] = {
        {"before all", 50, 0}, {"at the first", 100, 1},
        {"between", 150, 1},   {"beside two at the same position", 200, 3},
        {"after all", 400, 4}, {"high half beyond all", 0x100000000ULL, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        // Filled afresh for each case, as the case before left its own chapter in the list.
        FillEdit({Chapter(100, 0, L"c0"), Chapter(200, 0, L"c1"), Chapter(200, 0, L"c2"),
                  Chapter(300, 0, L"c3")});
        AddAt(c.position + kBack, 0);
        const std::vector<ULONGLONG> positions = Positions(List());
        ASSERT_EQ(5u, positions.size());
        EXPECT_EQ(c.position, positions[c.index]);
        // The title tells the new chapter from its equals: after adding at 200 the positions read
        // 100, 200, 200, 200, 300, and only the empty title shows that the new one is the last of
        // the three.
        EXPECT_EQ(L"", Rows(List())[c.index].title);
        EXPECT_EQ(c.index, SelectedItem(List()));
        EXPECT_EQ(c.index, FocusedItem(List()));
    }
}

TEST_F(EditDialogTest, AddWithoutAnOpenLinkChangesNothing) {
    // The driver is there with a position to read, but Link is not called, so the closed link
    // alone has to stop the add.
    ASSERT_TRUE(m_Driver.Create());
    ASSERT_TRUE(m_Driver.SetPosition(5000000, 0));
    FillEdit(Numbered(2));
    // FillEdit leaves item 0 selected, so item 1 is chosen here to make a selection that was reset
    // show up.
    Select(List(), 1);
    Click(EditDlg(), IDC_ADD);
    EXPECT_EQ(L"c0|c1|", Titles());
    EXPECT_EQ(1, SelectedItem(List()));
}

// A chapter at time 0 and position 0 would be a chapter made of nothing.
TEST_F(EditDialogTest, AddWhoseDriverCannotBeReadAddsNothing) {
    // The link counts as open, but there is no driver behind it.
    m_Probe.Linked() = true;
    FillEdit(Numbered(2));
    Select(List(), 1);
    Click(EditDlg(), IDC_ADD);
    EXPECT_EQ(L"c0|c1|", Titles());
    EXPECT_EQ(1, SelectedItem(List()));
}

// The driver's mutex waits of this thread, counted through the test
// program's own imports.
DWORD g_UiThread = 0;
int g_DriverWaits = 0;
// The real function, filled in by ReplaceImport. CountingWait calls through it, so it has to be
// set by the time the replacement is in use.
decltype(&::WaitForSingleObject) g_pfnWait = nullptr;
DWORD WINAPI CountingWait(HANDLE handle, DWORD timeout) {
    // Only waits of the test's own thread with the driver's lock timeout count. Waits of other
    // threads or with other timeouts go through uncounted.
    if (::GetCurrentThreadId() == g_UiThread && timeout == tavrel::LOCK_TIMEOUT_MS) ++g_DriverWaits;
    return g_pfnWait(handle, timeout);
}

TEST_F(EditDialogTest, AddWithTheDriverMutexHeldWaitsOnceAndAddsNothing) {
    Link();
    FillEdit(Numbered(2));
    Select(List(), 1);
    // The module of the test program itself: calls made through its import table are redirected,
    // those inside other modules are not.
    const HMODULE self = ::GetModuleHandleW(nullptr);
    g_UiThread = ::GetCurrentThreadId();
    g_DriverWaits = 0;
    ASSERT_TRUE(testing_support::ReplaceImport(self, "kernel32.dll", "WaitForSingleObject",
                                               &CountingWait, &g_pfnWait));
    // A Windows mutex does not block the thread that owns it, so for the click to time out another
    // thread has to be the holder.
    ASSERT_TRUE(m_Driver.HoldMutex());
    Click(EditDlg(), IDC_ADD);
    m_Driver.LetGoOfMutex();
    decltype(&::WaitForSingleObject) counting = nullptr;
    // Puts the real function back before the results are checked; the replacement just removed is
    // handed out through counting.
    testing_support::ReplaceImport(self, "kernel32.dll", "WaitForSingleObject", g_pfnWait,
                                   &counting);
    EXPECT_EQ(1, g_DriverWaits) << "no second wait once the first timed out";
    EXPECT_EQ(L"c0|c1|", Titles());
    EXPECT_EQ(1, SelectedItem(List()));
}

TEST_F(EditDialogTest, DeleteRemovesTheSelectedItemAndSelectsItsNeighbour) {
    // After a delete the selection goes to the item before, or stays at 0 when item 0 was deleted;
    // -1 stands for no selection. With three items, deleting item 2 selects item 1.
    struct Case {
        int items;
        int selected;
        const wchar_t *titles;
        int selectedAfter;
        const wchar_t *titleBoxAfter;  // the title of the item selected, or empty
    } const cases[] = {
        {1, 0, L"", -1, L""},         // the only item
        {3, 0, L"c1|c2|", 0, L"c1"},  // item 0: the new item 0
        {3, 1, L"c0|c2|", 0, L"c0"},  // item k: item k - 1
        {3, 2, L"c0|c1|", 1, L"c1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, deleting " << c.selected);
        FillEdit(Numbered(c.items));
        Select(List(), c.selected);
        Click(EditDlg(), IDC_DELETE);
        EXPECT_EQ(c.titles, Titles());
        EXPECT_EQ(c.selectedAfter, SelectedItem(List()));
        EXPECT_EQ(c.selectedAfter, FocusedItem(List()));
        // False just for the row with a single item: once the list is empty there is nothing to
        // title, so the button is disabled.
        EXPECT_EQ(c.selectedAfter >= 0, IsEnabled(EditDlg(), IDC_SET));
        EXPECT_EQ(c.titleBoxAfter, Text(EditDlg(), IDC_TITLE));
    }
}

TEST_F(EditDialogTest, DeleteWithNothingSelectedDoesNothing) {
    FillEdit(Numbered(2));
    // Needed because FillEdit leaves the first item selected.
    ClearSelection(List());
    Click(EditDlg(), IDC_DELETE);
    EXPECT_EQ(L"c0|c1|", Titles());
}

TEST_F(EditDialogTest, SelectingAnItemShowsItsTitleAndDeselectingKeepsTheBox) {
    FillEdit(Numbered(3));
    // Nothing was selected by the test yet: filling the list selects its first item, and the box
    // follows.
    EXPECT_EQ(L"c0", Text(EditDlg(), IDC_TITLE));
    Select(List(), 2);
    EXPECT_EQ(L"c2", Text(EditDlg(), IDC_TITLE));
    ClearSelection(List());
    EXPECT_EQ(L"c2", Text(EditDlg(), IDC_TITLE));
    EXPECT_TRUE(IsEnabled(EditDlg(), IDC_SET)) << "the button keeps its state too";
}

TEST_F(EditDialogTest, SetStoresTheTitleBoxTextCutTo1022Units) {
    struct Case {
        size_t length;
        // The length or 1022, whichever is less. The rows at 1022 and 1023 lie on either side of
        // the limit.
        size_t stored;
    } const cases[] = {{0, 0}, {5, 5}, {1022, 1022}, {1023, 1022}, {1030, 1022}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        FillEdit(Numbered(3));
        Select(List(), 1);
        std::wstring text;
        // The letters run on from a to z and start over, so text cut at the wrong end or shifted
        // would differ from the expected start.
        for (size_t i = 0; i < c.length; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
        SetText(EditDlg(), IDC_TITLE, text);
        Click(EditDlg(), IDC_SET);
        const std::wstring expected = text.substr(0, c.stored);
        EXPECT_EQ(expected, ItemChapter(List(), 1)->m_Text);
        EXPECT_EQ(expected, Rows(List())[1].title);
        // The neighbours keep their titles: only the selected item is changed.
        EXPECT_EQ(L"c0", ItemChapter(List(), 0)->m_Text);
        EXPECT_EQ(L"c2", ItemChapter(List(), 2)->m_Text);
    }
}

// A pair of surrogates that the limit splits goes whole, so that no export
// of the title shows U+FFFD.
TEST_F(EditDialogTest, SetCutsTheTitleBoxTextOnAWholeCharacter) {
    // One character outside the basic plane, which takes two wchar_t units on Windows.
    const std::wstring pair = L"\U0001F600";
    const struct {
        // In the first row the pair would be units 1022 and 1023, so the limit splits it and 1021
        // units are stored. In the second it is units 1021 and 1022, so it fits and only the b is
        // cut.
        std::wstring text;
        std::wstring stored;
    } cases[] = {
        {std::wstring(1021, L'a') + pair + L"b", std::wstring(1021, L'a')},
        {std::wstring(1020, L'a') + pair + L"b", std::wstring(1020, L'a') + pair},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.size());
        FillEdit(Numbered(2));
        Select(List(), 1);
        SetText(EditDlg(), IDC_TITLE, c.text);
        Click(EditDlg(), IDC_SET);
        EXPECT_TRUE(c.stored == ItemChapter(List(), 1)->m_Text);
        // Gives both lengths on failure, where the comparison above reports no more than false.
        EXPECT_EQ(c.stored.size(), ItemChapter(List(), 1)->m_Text.size());
    }
}

TEST_F(EditDialogTest, SetWithNothingSelectedChangesNothing) {
    FillEdit(Numbered(2));
    ClearSelection(List());
    SetText(EditDlg(), IDC_TITLE, L"new");
    // Sent straight to the dialog procedure, so its own test for a selection is what counts,
    // whatever state the button is in. TRUE means that the message was handled.
    EXPECT_EQ(TRUE, CChapterEditDlg::DialogProc(EditDlg(), WM_COMMAND, IDC_SET, 0));
    EXPECT_EQ(L"c0|c1|", Titles());
    EXPECT_EQ(L"c0", ItemChapter(List(), 0)->m_Text);
    EXPECT_EQ(L"c1", ItemChapter(List(), 1)->m_Text);
}

TEST_F(EditDialogTest, ShowReadsTheChapterFileEachTimeAndNeverTheOwnersList) {
    CChapterData onDisk;
    // Added with the later position first, so that "b|a|" below can come only from a list that
    // keeps the file's order.
    onDisk.Add(Chapter(300, 0, L"b"));
    onDisk.Add(Chapter(100, 0, L"a"));
    ASSERT_TRUE(onDisk.Save(ChapterFile()));
    m_Probe.ChapterData().reset(new CChapterData);
    // A title found nowhere in the file: if it turned up in the dialog, Show would have read the
    // owner's list.
    m_Probe.ChapterData()->Add(Chapter(1, 1, L"owner's"));

    Dlg().m_FilePath = ChapterFile();
    Dlg().Show();
    EXPECT_TRUE(::IsWindowVisible(EditDlg()));
    EXPECT_EQ(L"b|a|", Titles()) << "file order";
    EXPECT_EQ(L"b", Text(EditDlg(), IDC_TITLE));

    // Unsaved changes are dropped by the next Show.
    Select(List(), 1);
    // Takes "a" out of the dialog's list alone; the file still has it, and so it is back after the
    // next Show.
    Click(EditDlg(), IDC_DELETE);
    onDisk.Add(Chapter(200, 0, L"c"));
    ASSERT_TRUE(onDisk.Save(ChapterFile()));
    Dlg().Show();
    EXPECT_EQ(L"b|a|c|", Titles());
    EXPECT_EQ(1u, m_Probe.ChapterData()->GetCount());
}

TEST_F(EditDialogTest, ShowingAFileWithoutChaptersLeavesTheTitleBoxAlone) {
    for (const std::wstring &path : {ChapterFile(L"missing.ini"), std::wstring()}) {
        SCOPED_TRACE(path.empty() ? "no path" : "no such file");
        // Chapters from before, so that an empty list below proves that Show clears what it held,
        // even with nothing to load.
        FillEdit(Numbered(2));
        SetText(EditDlg(), IDC_TITLE, L"typed");
        Dlg().m_FilePath = path;
        Dlg().Show();
        EXPECT_TRUE(::IsWindowVisible(EditDlg()));
        EXPECT_EQ(0, ItemCount(List()));
        EXPECT_EQ(L"typed", Text(EditDlg(), IDC_TITLE));
        // With no item selected there is no chapter to put a title on.
        EXPECT_FALSE(IsEnabled(EditDlg(), IDC_SET));
    }
}

TEST_F(EditDialogTest, SaveWritesTheListInListOrderAndReloadsTheOwnersChapters) {
    Link();
    Dlg().m_FilePath = ChapterFile();
    Dlg().Show();
    AddAt(3000000, 1000);  // 903048
    AddAt(2100000, 2000);  // 3048, before it
    // Item 1 is the chapter added first: the second add went in before it and took the selection
    // to item 0.
    Select(List(), 1);
    SetText(EditDlg(), IDC_TITLE, L"second");
    Click(EditDlg(), IDC_SET);
    // The owner starts with an empty list for this recording, so the chapters found in it below
    // must have come from the save.
    m_Probe.Play(L"C:\\rec\\rec.ts", new CChapterData);

    Click(EditDlg(), IDOK);
    EXPECT_FALSE(::IsWindowVisible(EditDlg()));
    EXPECT_EQ(0, ItemCount(List()));

    const std::vector<std::pair<ULONGLONG, std::wstring>> expected = {{3048, L""},
                                                                      {903048, L"second"}};
    std::unique_ptr<CChapterData> onDisk = CChapterData::Load(ChapterFile());
    EXPECT_EQ(expected, Contents(onDisk.get()));
    ASSERT_NE(nullptr, m_Probe.ChapterData().get());
    EXPECT_EQ(expected, Contents(m_Probe.ChapterData().get()));
    CChapterInfo first;
    // Contents compares positions and titles but not times, so a time is checked by itself here.
    // It is the 2000 of the chapter added second, first by position.
    ASSERT_TRUE(m_Probe.ChapterData()->GetAt(0, first));
    EXPECT_EQ(2000u, first.m_Time);
}

TEST_F(EditDialogTest, TheNextChapterCommandUsesTheSavedChapters) {
    Link(L"C:\\rec\\show.ts");
    m_Probe.Play(L"C:\\rec\\show.ts", new CChapterData);
    Dlg().m_FilePath = ChapterFile(L"show.ini");
    Dlg().Show();
    AddAt(2096952 + 5000, 0);
    Click(EditDlg(), IDOK);

    // Before the chapter at 5000, so that this one is the next.
    ASSERT_TRUE(m_Driver.SetPosition(100, 0));
    m_Probe.Commands().JumpChapter(JUMP_NEXT);
    ASSERT_TRUE(m_Driver.WaitForSeeks(1, 5000));
    CFakeDriver::SeekRequest seek = {};
    ASSERT_TRUE(m_Driver.LastSeek(seek));
    // The jump goes to the chapter's own position. The fixed distance was taken off once, when the
    // chapter was added, and is not taken off again.
    EXPECT_EQ(5000u, seek.PosLow);
    EXPECT_EQ(0u, seek.PosHigh);
}

TEST_F(EditDialogTest, SavingAnEmptyListRemovesTheFile) {
    CChapterData onDisk;
    onDisk.Add(Chapter(100, 0, L"a"));
    ASSERT_TRUE(onDisk.Save(ChapterFile()));
    m_Probe.Play(L"C:\\rec\\rec.ts", new CChapterData);
    // One chapter to begin with, so that the count of 0 below shows that the save reached the
    // owner's list too.
    m_Probe.ChapterData()->Add(Chapter(100, 0, L"a"));
    Dlg().m_FilePath = ChapterFile();
    Dlg().Show();
    // Works without a selection made here, because Show selects the first chapter.
    Click(EditDlg(), IDC_DELETE);
    Click(EditDlg(), IDOK);
    EXPECT_FALSE(testing_support::FileExists(ChapterFile()));
    // The owner is left with an empty list, not without one.
    ASSERT_NE(nullptr, m_Probe.ChapterData().get());
    EXPECT_EQ(0u, m_Probe.ChapterData()->GetCount());
    EXPECT_FALSE(::IsWindowVisible(EditDlg()));
}

// The owner writes every chapter file: without one nothing can be saved,
// and the dialog keeps the user's chapters.
TEST_F(EditDialogTest, SaveWithoutAnOwnerWritesNothingAndSaysSo) {
    Dlg().m_FilePath = ChapterFile();
    Dlg().Show();
    // After Show, which loads the list from the file and would drop chapters put in before it.
    FillEdit(Numbered(2));
    Dlg().SetOwner(nullptr);
    // In place before the click: a message box is modal, and the click would not return until
    // something closed it.
    testing_support::CMessageBoxCatcher box({EditDlg()});
    Click(EditDlg(), IDOK);
    EXPECT_EQ(1, box.Count());
    EXPECT_FALSE(testing_support::FileExists(ChapterFile()));
    EXPECT_TRUE(::IsWindowVisible(EditDlg()));
    EXPECT_EQ(2, ItemCount(List()));
}

// A dialog left open while the player moved on to another recording saves
// the chapters it shows into their own recording's file; the chapters of
// the recording played now stay those of its file.
TEST_F(EditDialogTest, ASaveForARecordingPlayedBeforeWritesOnlyThatRecordingsFile) {
    Link();
    CChapterData first, second;
    first.Add(Chapter(5000, 50, L"first"));
    second.Add(Chapter(7000, 70, L"second"));
    ASSERT_TRUE(first.Save(ChapterFile(L"first.ini")));
    ASSERT_TRUE(second.Save(ChapterFile(L"second.ini")));
    ASSERT_TRUE(m_Driver.SetFileName(L"C:\\rec\\first.ts"));
    // The dialog takes its recording from the driver, so the driver has to name first.ts by now;
    // the chapters shown are those of first.ini.
    m_Probe.Commands().ToggleEditDialog();
    ASSERT_TRUE(::IsWindowVisible(EditDlg()));
    // Added to the dialog's list at 9000 and not yet saved, so it can reach first.ini only through
    // the click on IDOK below.
    AddAt(2096952 + 9000, 90);

    ASSERT_TRUE(m_Driver.SetFileName(L"C:\\rec\\second.ts"));
    ASSERT_TRUE(m_Driver.SetPosition(100, 0));
    m_Probe.Commands().JumpChapter(JUMP_NEXT);  // reads the second recording's chapters
    Click(EditDlg(), IDOK);
    EXPECT_FALSE(::IsWindowVisible(EditDlg()));

    const std::vector<std::pair<ULONGLONG, std::wstring>> firstSaved = {{5000, L"first"},
                                                                        {9000, L""}};
    EXPECT_EQ(firstSaved, Contents(CChapterData::Load(ChapterFile(L"first.ini")).get()));
    const std::vector<std::pair<ULONGLONG, std::wstring>> secondKept = {{7000, L"second"}};
    // The owner's chapters belong to the second recording by now, so a save for the first must not
    // replace them.
    EXPECT_EQ(secondKept, Contents(m_Probe.ChapterData().get()));
    EXPECT_EQ(secondKept, Contents(CChapterData::Load(ChapterFile(L"second.ini")).get()));

    // The seek of the first jump is waited for before the position is set again, so that it cannot
    // arrive late and be taken for the second. The count runs on, hence 2 below.
    ASSERT_TRUE(m_Driver.WaitForSeeks(1, 5000));
    ASSERT_TRUE(m_Driver.SetPosition(100, 0));
    m_Probe.Commands().JumpChapter(JUMP_NEXT);
    ASSERT_TRUE(m_Driver.WaitForSeeks(2, 5000));
    CFakeDriver::SeekRequest seek = {};
    ASSERT_TRUE(m_Driver.LastSeek(seek));
    EXPECT_EQ(7000u, seek.PosLow) << "the second recording's chapter, not the first's";
}

TEST_F(EditDialogTest, AFailedSaveKeepsTheDialogAndItsListAndSaysSo) {
    // The parent folder does not exist, so the save has to fail when it writes.
    const std::wstring path = m_Folder / L"no such folder\\rec.ini";
    Dlg().m_FilePath = path;
    Dlg().Show();
    FillEdit(Numbered(3));
    Select(List(), 1);
    SetText(EditDlg(), IDC_TITLE, L"retitled");
    Click(EditDlg(), IDC_SET);
    // The raw pointer is kept for comparison only; reset below takes over ownership. Finding the
    // same pointer after the click shows that the owner's list was not replaced by a reload.
    CChapterData *const ownersList = new CChapterData;
    ownersList->Add(Chapter(42, 0, L"owner's"));
    m_Probe.ChapterData().reset(ownersList);

    testing_support::CMessageBoxCatcher box({EditDlg()});
    Click(EditDlg(), IDOK);
    EXPECT_EQ(1, box.Count());
    EXPECT_EQ(L"チャプターの編集", box.Caption());
    // With its reason.
    EXPECT_EQ(L"チャプターを保存できませんでした。\r\n" + path +
                  L"\r\nファイルに書き込めません: フォルダーが見つかりません (エラー 3)。",
              box.Text());
    EXPECT_TRUE(box.OwnerVisible());

    EXPECT_TRUE(::IsWindowVisible(EditDlg()));
    // The new title, never written to a file, is still in the list, so the user can try again
    // without typing it once more.
    EXPECT_EQ(L"c0|retitled|c2|", Titles());
    EXPECT_EQ(1, SelectedItem(List()));
    EXPECT_EQ(ownersList, m_Probe.ChapterData().get());
    EXPECT_EQ(1u, ownersList->GetCount());
    EXPECT_FALSE(testing_support::FileExists(path));
}

// While the edit dialog is up on the recording played, the host's add
// command works as 追加 there: into the list, unsaved and selected; a key
// held down adds one chapter.
TEST_F(EditDialogTest, TheAddCommandAddsIntoTheShownDialogOnce) {
    Link();
    ASSERT_TRUE(m_Driver.SetFileName(L"C:\\rec\\rec.ts"));
    m_Probe.Commands().ToggleEditDialog();
    ASSERT_TRUE(::IsWindowVisible(EditDlg()));
    ASSERT_TRUE(m_Driver.SetPosition(2096952 + 7000, 0));
    ASSERT_TRUE(m_Driver.SetTime(70));
    // The driver's time stays at 70 throughout. The first call adds a chapter there; the next two
    // find one at that time and add nothing.
    for (int press = 0; press < 3; ++press) m_Probe.Commands().AddChapter();
    ASSERT_EQ(1, ItemCount(List()));
    EXPECT_EQ(7000u, PositionOf(*ItemChapter(List(), 0)));
    EXPECT_EQ(0, SelectedItem(List()));
    // At the same time the chapter is there, whatever the driver's position.
    ASSERT_TRUE(m_Driver.SetPosition(2096952 + 9000, 0));
    m_Probe.Commands().AddChapter();
    ASSERT_EQ(1, ItemCount(List()));
    EXPECT_FALSE(testing_support::FileExists(ChapterFile())) << "unsaved until 保存";
    // 追加 itself still adds where one is already.
    Click(EditDlg(), IDC_ADD);
    EXPECT_EQ(2, ItemCount(List()));
}

// With the edit dialog hidden the command saves at once, and a select
// dialog up on the same recording shows the new chapter.
TEST_F(EditDialogTest, TheAddCommandShowsItsChapterInAShownSelectDialog) {
    Link();
    CChapterData onDisk;
    onDisk.Add(Chapter(100, 1, L"a"));
    ASSERT_TRUE(onDisk.Save(ChapterFile()));
    ASSERT_TRUE(m_Driver.SetFileName(L"C:\\rec\\rec.ts"));
    // Opens on the recording that the driver names, so the file has to be saved and the name set
    // before this.
    m_Probe.Commands().ToggleSelectDialog();
    ASSERT_TRUE(::IsWindowVisible(SelectDlg()));
    ASSERT_EQ(1, ItemCount(SelectList()));
    ASSERT_TRUE(m_Driver.SetPosition(2096952 + 7000, 0));
    m_Probe.Commands().AddChapter();
    ASSERT_EQ(2, ItemCount(SelectList()));
    // Item 1, since 7000 comes after the chapter at 100.
    EXPECT_EQ(7000u, PositionOf(*ItemChapter(SelectList(), 1)));
    EXPECT_EQ(2u, CChapterData::Load(ChapterFile())->GetCount());
}

}  // namespace

namespace {

using testing_support::ReadBytes;

// A chapter file the dialog could not read (held open by a program that
// shares it with none) is never replaced by 保存: its chapters are not in
// the list. The dialog says so as it shows and when 保存 is pressed, with
// what to do; shown again once the file reads, it saves as ever.
TEST_F(EditDialogTest, AFileTheDialogCouldNotReadIsNeverReplacedAndItSaysSo) {
    CChapterData onDisk;
    onDisk.Add(Chapter(100, 1, L"on disk"));
    ASSERT_TRUE(onDisk.Save(ChapterFile()));
    std::string before, after;
    ASSERT_TRUE(ReadBytes(ChapterFile(), before));
    Dlg().m_FilePath = ChapterFile();
    {
        // Share mode 0 makes other opens of the file fail for as long as this handle lives, which
        // is to the end of the block.
        win::unique_hfile locked(::CreateFileW(ChapterFile().c_str(), GENERIC_READ, 0, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(locked);
        testing_support::CMessageBoxCatcher box({EditDlg()});
        Dlg().Show();
        EXPECT_EQ(1, box.Count());
        // A find result of 0 means that the text begins with this; the rest of the message is left
        // open.
        EXPECT_EQ(
            0u, box.Text().find(L"チャプターファイルを読み込めませんでした。\r\n" + ChapterFile() +
                                L"\r\nファイルを読めません: "
                                L"ほかのプログラムが使用しています"));
        EXPECT_NE(std::wstring::npos, box.Text().find(L"開き直してください。"));
        EXPECT_EQ(0, ItemCount(List()));
    }
    // Released: the list still holds none of the file's chapters.
    testing_support::CMessageBoxCatcher refused({EditDlg()});
    // The file could be opened again by now. The save is refused because the dialog remembers that
    // its list was not read from the file, and saving that empty list would lose the chapter on
    // disk.
    Click(EditDlg(), IDOK);
    EXPECT_EQ(1, refused.Count());
    EXPECT_EQ(0u, refused.Text().find(L"チャプターを保存しませんでした。\r\n" + ChapterFile()));
    EXPECT_TRUE(::IsWindowVisible(EditDlg()));
    ASSERT_TRUE(ReadBytes(ChapterFile(), after));
    // Compared byte for byte, which also catches a rewrite that keeps the chapters but changes the
    // text.
    EXPECT_EQ(before, after);

    Dlg().Hide();
    // Reads the file again, this time with success, and that lifts the refusal.
    Dlg().Show();
    EXPECT_EQ(L"on disk|", Titles());
    Click(EditDlg(), IDOK);
    EXPECT_EQ(1, refused.Count()) << "no box for a file that was read";
    EXPECT_FALSE(::IsWindowVisible(EditDlg()));
}

// 保存 writes the list into the file as it is then: a chapter that a console
// import put there while the dialog was up stays, and one the user deleted
// stays deleted.
TEST_F(EditDialogTest, SaveKeepsWhatAnotherProgramAddedWhileTheDialogWasUp) {
    CChapterData onDisk;
    onDisk.Add(Chapter(100, 1, L"a"));
    onDisk.Add(Chapter(200, 2, L"b"));
    ASSERT_TRUE(onDisk.Save(ChapterFile()));
    Dlg().m_FilePath = ChapterFile();
    Dlg().Show();
    Select(List(), 1);
    Click(EditDlg(), IDC_DELETE);
    // Plays the console import: the callback gets the chapters as the file holds them at that
    // moment and adds one at 300, while the dialog still has the list it read earlier.
    ASSERT_FALSE(UpdateChapterFile(ChapterFile(), [](CChapterFileNow &now) {
                     now.m_Chapters.AddByPosition(Chapter(300, 3, L"imported"));
                     return true;
                 }).m_Problem);
    Click(EditDlg(), IDOK);
    EXPECT_FALSE(::IsWindowVisible(EditDlg()));
    const std::unique_ptr<CChapterData> saved = CChapterData::Load(ChapterFile());
    // At the save the file holds 100, 200 and 300, and the dialog, which loaded 100 and 200, has
    // 100 left. The 200 was loaded and then deleted, so it goes; the 300 was never loaded, so it
    // stays. Writing the dialog's list alone would lose the 300.
    EXPECT_EQ((std::vector<std::pair<ULONGLONG, std::wstring>>{{100, L"a"}, {300, L"imported"}}),
              Contents(saved.get()));
}

}  // namespace
