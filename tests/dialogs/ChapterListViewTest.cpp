// The chapter list that both dialogs show: its columns, its time text, and
// a virtual list whose rows show the chapters the view keeps, with the
// selection on the same chapter across inserts and deletes.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "DialogFixture.h"
#include "HeapWatch.h"
#include "support/ListColumns.h"
#include "support/NotifyCatcher.h"

using namespace dialog_driver;
using testing_support::Chapter;

namespace {

// Checks the chapter list view of both dialogs with one set of tests, run once per dialog through
// the value parameter. The fixture turns that parameter into the view object, its dialog and its
// list control. A test changes the chapters through the view's own calls, then reads the outcome
// back from the control, so the kept chapters and the rows shown are held against each other. Some
// tests also count freed blocks or notifications between a start and a stop. Two tests at the end
// stand outside the parameter: one for the button that the edit dialog alone is checked for, and
// one for a view whose dialog has no window.
enum Which { EDIT, SELECT };

// View(), Dialog() and List() must agree on the parameter: a test that changed one dialog's view
// and read the other's control would compare unrelated lists.
class ListViewTest : public DialogTest, public ::testing::WithParamInterface<Which> {
protected:
    CChapterListView &View() {
        return GetParam() == EDIT ? m_Probe.EditDlg().m_ListView : m_Probe.SelectDlg().m_ListView;
    }
    HWND Dialog() { return GetParam() == EDIT ? EditDlg() : SelectDlg(); }
    HWND List() { return GetParam() == EDIT ? EditList() : SelectList(); }
};

TEST_P(ListViewTest, HasTimeAndTitleColumnsAndFullRowSelection) {
    const wchar_t *const headers[] = {L"Time", L"Title"};
    for (int i = 0; i < 2; ++i) {
        WCHAR text[64] = {};
        LVCOLUMNW column = {};
        // The control fills in only the fields named in the mask, and it copies the text into the
        // caller's buffer, so pszText and cchTextMax must be set before the message is sent.
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.pszText = text;
        column.cchTextMax = 64;
        ASSERT_TRUE(::SendMessageW(List(), LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(headers[i], text);
        // The format can carry bits other than the alignment, so it is masked before the
        // comparison.
        EXPECT_EQ(LVCFMT_LEFT, column.fmt & LVCFMT_JUSTIFYMASK);
        EXPECT_EQ(i, column.iSubItem);
    }
    // The time column holds the longest time; the title column, once a fixed
    // 100 pixels, takes the rest (tests/dpi: the widths at other scalings).
    EXPECT_GE(ColumnWidth(List(), 0), std::max(100, FittingColumnWidth(List(), kLongestTimeText)));
    // The widths add up to exactly the client width: a larger sum would bring a horizontal scroll
    // bar, a smaller one would leave a gap on the right.
    EXPECT_EQ(ClientSize(List()).cx, ColumnWidth(List(), 0) + ColumnWidth(List(), 1));
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH;
    // Asking for a third column must fail, which shows that the two read above are all there are.
    EXPECT_FALSE(::SendMessageW(List(), LVM_GETCOLUMNW, 2, reinterpret_cast<LPARAM>(&column)));
    EXPECT_TRUE(::SendMessageW(List(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT);
}

TEST_P(ListViewTest, InsertPutsTheItemAtTheIndexAndHandsOutItsChapter) {
    // Each step inserts at an index; the titles then read in this order.
    struct Step {
        int index;
        const wchar_t *title;
        const wchar_t *order;
    } const steps[] = {
        {0, L"b", L"b"},     {1, L"d", L"bd"},    {0, L"a", L"abd"},    {2, L"c", L"abcd"},
        {4, L"e", L"abcde"}, {7, L"x", L"abcde"}, {-1, L"y", L"abcde"},
    };
    // The steps build on one another in a single list. Index 4 equals the count at that point and
    // appends; 7 and -1 lie outside 0 to 5, so "x" and "y" are turned away and the order stays
    // "abcde".
    for (const Step &step : steps) {
        View().InsertItem(std::make_unique<CChapterInfo>(Chapter(7, 3723456, step.title)),
                          step.index);
        std::wstring order;
        for (const Row &row : Rows(List())) order += row.title;
        EXPECT_EQ(step.order, order) << "at " << step.index;
    }
    for (int i = 0; i < 5; ++i) {
        CChapterInfo info;
        ASSERT_TRUE(View().GetItemChapter(i, info));
        EXPECT_EQ(std::wstring(1, L"abcde"[i]), info.m_Text);
        EXPECT_EQ(7u, PositionOf(info));
        // 3723456 ms is 3600000 + 2 * 60000 + 3 * 1000 + 456, hence 01:02:03.456.
        EXPECT_EQ(L"01:02:03.456", Rows(List())[i].time);
    }
    // Insertion leaves selection and focus alone.
    EXPECT_EQ(-1, SelectedItem(List()));
    EXPECT_EQ(-1, FocusedItem(List()));

    // Five chapters are in the list, so 5 is the first index past the end. On failure the caller's
    // chapter must keep what it held, which the title "untouched" shows.
    for (int index : {-1, 5, 1000}) {
        CChapterInfo info = Chapter(1, 2, L"untouched");
        EXPECT_FALSE(View().GetItemChapter(index, info)) << index;
        EXPECT_EQ(L"untouched", info.m_Text);
    }
}

// The list holds no rows of its own: it knows how many there are and asks
// for the text of those it draws. A fill of a hidden list asks for
// no more rows of many chapters than of few.
TEST_P(ListViewTest, TheListIsVirtualAndAHiddenFillAsksForNoRow) {
    EXPECT_TRUE(::GetWindowLongPtrW(List(), GWL_STYLE) & LVS_OWNERDATA);
    ::ShowWindow(Dialog(), SW_HIDE);
    // Wine asks for the selected row once: the same for any count.
    int asked[2] = {};
    for (int i = 0; i < 2; ++i) {
        // The catcher lives for one pass, so each fill is counted from zero. Equal counts for 3
        // and 20000 chapters show that the requests don't grow with the list.
        testing_support::CNotifyCatcher catcher(Dialog());
        Fill(View(), Numbered(i == 0 ? 3 : 20000));
        asked[i] = catcher.Count(LVN_GETDISPINFOW);
        EXPECT_LE(asked[i], 2);
        EXPECT_EQ(0, catcher.Count(LVN_INSERTITEM));
        EXPECT_EQ(0, catcher.Count(LVN_DELETEALLITEMS));
    }
    EXPECT_EQ(asked[0], asked[1]);
    EXPECT_EQ(20000, ItemCount(List()));
    // Read only after the last catcher is gone, since asking for a row's text is itself a request
    // that would be counted. Titles count from c0, so row 19999 is the last and row 20000 has no
    // text.
    EXPECT_EQ(L"c19999", ItemText(List(), 19999, 1));
    EXPECT_EQ(L"", ItemText(List(), 20000, 1));
}

// As an ordinary list keeps them: the selected and the focused row stay on
// their chapter when a row goes in or out before them, and go with theirs.
TEST_P(ListViewTest, SelectionAndFocusStayOnTheirChapter) {
    // The indexes before and after are rows, and -1 stands for no selection. With row 2 selected,
    // an insert at 2 pushes that chapter to row 3, while deleting row 2 leaves nothing selected:
    // no neighbour takes its place.
    struct Case {
        const char *what;
        bool insert;
        int index;
        int selectedBefore;
        int selectedAfter;
    } const cases[] = {
        {"insert before", true, 1, 2, 3},
        {"insert at", true, 2, 2, 3},
        {"insert after", true, 3, 2, 2},
        {"insert at the end", true, 5, 4, 4},
        {"delete before", false, 0, 2, 1},
        {"delete it", false, 2, 2, -1},
        {"delete after", false, 3, 2, 2},
        {"delete the last", false, 4, 4, -1},
        {"delete before the last", false, 3, 4, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fill(View(), Numbered(5));
        Select(List(), c.selectedBefore);
        // Taken before the change, so that the row selected afterwards can be shown to hold the
        // same chapter and not merely the expected index.
        const std::wstring title = ItemText(List(), c.selectedBefore, 1);
        if (c.insert)
            View().InsertItem(std::make_unique<CChapterInfo>(Chapter(1, 1, L"new")), c.index);
        else
            View().DeleteItem(c.index);
        EXPECT_EQ(c.selectedAfter, SelectedItem(List()));
        EXPECT_EQ(c.selectedAfter, FocusedItem(List()));
        if (c.selectedAfter >= 0) {
            EXPECT_EQ(title, ItemText(List(), c.selectedAfter, 1));
        }
    }
}

TEST_P(ListViewTest, FillCopiesTheChaptersInOrderAndSelectsAndFocusesItemZero) {
    // The positions are out of order on purpose, since a fill must not sort. 0x100000000 would
    // turn into 0 if it were cut to 32 bits, and 86400000 ms is a full day, which must read
    // 24:00:00.000 and not wrap to zero.
    const std::vector<CChapterInfo> chapters = {Chapter(5000, 3723456, L"late first"),
                                                Chapter(0x100000000ULL, 0, L""),
                                                Chapter(1, 86400000, L"タイトル")};
    View().FillList(testing_support::ChapterList(chapters));

    const std::vector<Row> rows = Rows(List());
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(L"01:02:03.456", rows[0].time);
    EXPECT_EQ(L"late first", rows[0].title);
    EXPECT_EQ(L"00:00:00.000", rows[1].time);
    EXPECT_EQ(L"", rows[1].title);
    EXPECT_EQ(L"24:00:00.000", rows[2].time);
    EXPECT_EQ(L"タイトル", rows[2].title);
    EXPECT_EQ((std::vector<ULONGLONG>{5000, 0x100000000ULL, 1}), Positions(List()));
    EXPECT_EQ(0, SelectedItem(List()));
    EXPECT_EQ(0, FocusedItem(List()));
    // Selecting row 0 has effects in the edit dialog: the button is enabled and the title field
    // takes that chapter's title.
    if (GetParam() == EDIT) {
        EXPECT_TRUE(IsEnabled(Dialog(), IDC_SET));
        EXPECT_EQ(L"late first", Text(Dialog(), IDC_TITLE));
    }
}

TEST_P(ListViewTest, FillingFromNothingOrAnEmptyListLeavesItEmpty) {
    for (bool null : {false, true}) {
        SCOPED_TRACE(null ? "null" : "no chapters");
        Fill(View(), Numbered(2));
        // Typed after the fill, which had put a title of its own in the field, so the check below
        // tells text left alone from text cleared or replaced.
        if (GetParam() == EDIT) SetText(Dialog(), IDC_TITLE, L"typed");
        View().FillList(null ? nullptr : std::make_unique<CChapterData>());
        EXPECT_EQ(0, ItemCount(List()));
        EXPECT_EQ(-1, SelectedItem(List()));
        if (GetParam() == EDIT) {
            EXPECT_FALSE(IsEnabled(Dialog(), IDC_SET));
            EXPECT_EQ(L"typed", Text(Dialog(), IDC_TITLE));
        }
    }
}

TEST_P(ListViewTest, FillRefillAndClearFreeEveryChapterOnce) {
    heap_watch::Start();
    Fill(View(), Numbered(3));
    // Filling over a filled list must free the three chapters already there. The later fill of
    // four is left in place, so destroying the dialogs has to free those.
    Fill(View(), Numbered(5));
    View().InsertItem(std::make_unique<CChapterInfo>(Chapter(1, 1, L"inserted")), 2);
    EXPECT_EQ(6, ItemCount(List()));
    View().ClearList();
    EXPECT_EQ(0, ItemCount(List()));
    View().ClearList();
    Fill(View(), Numbered(4));
    m_Probe.EditDlg().DestroyWindow();
    m_Probe.SelectDlg().DestroyWindow();
    heap_watch::Stop();
    EXPECT_EQ(0, heap_watch::LiveBlocks());
    EXPECT_EQ(0, heap_watch::DoubleFrees());
}

// Emptying, refilling and deleting send the dialog no notification per
// row, nor one for the rows at all: the list has none of its own.
TEST_P(ListViewTest, EmptyingAndDeletingSendNoDeleteNotifications) {
    struct Step {
        const char *name;
        // A plain function pointer is enough because the lambdas capture nothing, and it lets the
        // table hold the operations themselves.
        void (*run)(CChapterListView &view);
        const wchar_t *titles;
    } const steps[] = {
        {"clear", [](CChapterListView &view) { view.ClearList(); }, L""},
        {"refill", [](CChapterListView &view) { Fill(view, Numbered(3)); }, L"c0c1c2"},
        {"delete one", [](CChapterListView &view) { view.DeleteItem(2); }, L"c0c1c3c4"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        Fill(View(), Numbered(5));
        // Set up after the fill, so only what the step itself sends is counted.
        testing_support::CNotifyCatcher catcher(Dialog());
        heap_watch::Start();
        step.run(View());
        heap_watch::Stop();
        EXPECT_EQ(0, catcher.Count(LVN_DELETEALLITEMS));
        EXPECT_EQ(0, catcher.Count(LVN_DELETEITEM));
        std::wstring titles;
        for (const Row &row : Rows(List())) titles += row.title;
        EXPECT_EQ(step.titles, titles);
        // The text the control shows must match the chapter kept for the same row; after "delete
        // one", row 2 has to give c3 from both.
        for (int i = 0; i < ItemCount(List()); ++i)
            EXPECT_EQ(Rows(List())[i].title, ItemChapter(List(), i)->m_Text) << "item " << i;
        EXPECT_EQ(0, heap_watch::DoubleFrees());
    }
}

// Hiding the dialog, as the commands do, empties its list.
TEST_P(ListViewTest, HidingTheDialogEmptiesTheList) {
    // The two dialogs are different types, so both branches are cast to the common base to give
    // the conditional one type.
    CChapterDialog &dialog = GetParam() == EDIT
                                 ? static_cast<CChapterDialog &>(m_Probe.EditDlg())
                                 : static_cast<CChapterDialog &>(m_Probe.SelectDlg());
    Fill(View(), Numbered(50));
    dialog.Hide();
    EXPECT_EQ(0, ItemCount(List()));
    // The row count and the kept chapters are separate state, so both are checked: a control set
    // to zero rows could still leave the chapters in memory.
    EXPECT_EQ(0u, View().Chapters().GetCount());
    EXPECT_EQ(-1, SelectedItem(List()));
}

// A fill or a clear leaves a list that repaints on the next change.
TEST_P(ListViewTest, FillAndClearLeaveTheListRepainting) {
    ::ShowWindow(Dialog(), SW_SHOW);
    // The fill comes first so that the clear has three rows to remove. UpdateWindow then paints
    // what is pending, and an empty update region is the starting point: only the insert can make
    // it non-empty, which it would not do if redrawing had been left switched off.
    for (bool fill : {true, false}) {
        SCOPED_TRACE(fill ? "fill" : "clear");
        if (fill)
            Fill(View(), Numbered(3));
        else
            View().ClearList();
        ::UpdateWindow(List());
        RECT rc;
        ASSERT_FALSE(::GetUpdateRect(List(), &rc, FALSE));
        View().InsertItem(std::make_unique<CChapterInfo>(), 0);
        EXPECT_TRUE(::GetUpdateRect(List(), &rc, FALSE));
    }
}

TEST_P(ListViewTest, ClearOnAnEmptyListDeletesNothing) {
    View().ClearList();
    EXPECT_EQ(0, ItemCount(List()));
    if (GetParam() == EDIT) {
        EXPECT_FALSE(IsEnabled(Dialog(), IDC_SET));
    }
}

INSTANTIATE_TEST_SUITE_P(BothDialogs, ListViewTest, ::testing::Values(EDIT, SELECT),
                         [](const ::testing::TestParamInfo<Which> &info) {
                             // The returned text ends the test's name, so a failure shows which
                             // dialog it came from.
                             return info.param == EDIT ? "Edit" : "Select";
                         });

TEST_F(DialogTest, TheEditListsSetButtonFollowsItemsAndSelection) {
    CChapterListView &view = m_Probe.EditDlg().m_ListView;
    struct Case {
        int items;
        int selected;
        bool enabled;
    } const cases[] = {{0, -1, false}, {2, -1, false}, {2, 0, true}, {2, 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, selected " << c.selected);
        view.ClearList();
        for (int i = 0; i < c.items; ++i) view.InsertItem(std::make_unique<CChapterInfo>(), i);
        if (c.selected >= 0) dialog_driver::Select(EditList(), c.selected);
        view.UpdateSetButton();
        EXPECT_EQ(c.enabled, IsEnabled(EditDlg(), IDC_SET));
    }
}

TEST(ListViewWithoutWindowTest, EveryOperationDoesNothing) {
    CChapterEditDlg dialog;
    CChapterListView &view = dialog.m_ListView;
    // Started after the dialog is constructed and stopped before it is destroyed, so only blocks
    // from the calls in between count.
    heap_watch::Start();
    view.InitListColumns();
    view.InsertItem(std::make_unique<CChapterInfo>(), 0);
    view.FillList(std::make_unique<CChapterData>());
    view.ClearList();
    view.UpdateSetButton();
    CChapterInfo info;
    // Index 0 fails although a chapter was passed to InsertItem above: without a window it is not
    // kept.
    EXPECT_FALSE(view.GetItemChapter(0, info));
    dialog.Show();
    dialog.Hide();
    heap_watch::Stop();
    EXPECT_EQ(0, heap_watch::LiveBlocks()) << "the inserted chapter is freed";
    EXPECT_EQ(0, heap_watch::DoubleFrees());
}

}  // namespace
