// The chapter list that both dialogs show: its columns, its time text, and
// items that own their chapters from insertion to removal.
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

enum Which { EDIT, SELECT };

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
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.pszText = text;
        column.cchTextMax = 64;
        ASSERT_TRUE(::SendMessageW(List(), LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(headers[i], text);
        EXPECT_EQ(LVCFMT_LEFT, column.fmt & LVCFMT_JUSTIFYMASK);
        EXPECT_EQ(i, column.iSubItem);
    }
    // The time column holds the longest time; the title column, once a fixed
    // 100 pixels, takes the rest (tests/dpi: the widths at other scalings).
    EXPECT_GE(ColumnWidth(List(), 0), std::max(100, FittingColumnWidth(List(), kLongestTimeText)));
    EXPECT_EQ(ClientSize(List()).cx, ColumnWidth(List(), 0) + ColumnWidth(List(), 1));
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH;
    EXPECT_FALSE(::SendMessageW(List(), LVM_GETCOLUMNW, 2, reinterpret_cast<LPARAM>(&column)));
    EXPECT_TRUE(::SendMessageW(List(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT);
}

TEST_P(ListViewTest, InsertPutsTheItemAtTheIndexAndHandsOutTheOwnedChapter) {
    // Each step inserts at an index; the titles then read in this order.
    struct Step {
        int index;
        const wchar_t *title;
        const wchar_t *order;
    } const steps[] = {
        {0, L"b", L"b"},    {1, L"d", L"bd"},    {0, L"a", L"abd"},
        {2, L"c", L"abcd"}, {4, L"e", L"abcde"},
    };
    std::vector<CChapterInfo *> inserted;
    for (const Step &step : steps) {
        std::unique_ptr<CChapterInfo> chapter(new CChapterInfo(Chapter(7, 3723456, step.title)));
        CChapterInfo *const pInfo = chapter.get();
        View().InsertItem(std::move(chapter), step.index);
        inserted.insert(inserted.begin() + step.index, pInfo);
        std::wstring order;
        for (const Row &row : Rows(List())) order += row.title;
        EXPECT_EQ(step.order, order);
    }
    for (int i = 0; i < 5; ++i) {
        CChapterInfo *pInfo = nullptr;
        ASSERT_TRUE(View().GetItemChapter(i, pInfo));
        EXPECT_EQ(inserted[i], pInfo) << "the item's own chapter, not a copy";
        EXPECT_EQ(L"01:02:03.456", Rows(List())[i].time);
    }
    // Insertion leaves selection and focus alone.
    EXPECT_EQ(-1, SelectedItem(List()));
    EXPECT_EQ(-1, FocusedItem(List()));

    CChapterInfo *const untouched = reinterpret_cast<CChapterInfo *>(0x1234);
    for (int index : {-1, 5, 1000}) {
        CChapterInfo *pInfo = untouched;
        EXPECT_FALSE(View().GetItemChapter(index, pInfo)) << index;
        EXPECT_EQ(untouched, pInfo);
    }
}

TEST_P(ListViewTest, FillCopiesTheChaptersInOrderAndSelectsAndFocusesItemZero) {
    const std::vector<CChapterInfo> chapters = {Chapter(5000, 3723456, L"late first"),
                                                Chapter(0x100000000ULL, 0, L""),
                                                Chapter(1, 86400000, L"タイトル")};
    CChapterData data;
    for (const CChapterInfo &info : chapters) data.Add(info);
    View().FillList(&data);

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
    EXPECT_EQ(3u, data.GetCount()) << "the caller's list is only read";
    if (GetParam() == EDIT) {
        EXPECT_TRUE(IsEnabled(Dialog(), IDC_SET));
        EXPECT_EQ(L"late first", Text(Dialog(), IDC_TITLE));
    }
}

TEST_P(ListViewTest, FillingFromNothingOrAnEmptyListLeavesItEmpty) {
    for (bool null : {false, true}) {
        SCOPED_TRACE(null ? "null" : "no chapters");
        Fill(View(), Numbered(2));
        if (GetParam() == EDIT) SetText(Dialog(), IDC_TITLE, L"typed");
        CChapterData empty;
        View().FillList(null ? nullptr : &empty);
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

// Emptying the list is one notification to the dialog, which answers it so
// that the list sends none per item; deleting one item is one notification.
// What is left is what each step should leave.
TEST_P(ListViewTest, EmptyingTheListIsOneNotificationNotOnePerItem) {
    struct Step {
        const char *name;
        void (*run)(CChapterListView &view);
        int deleteAll;
        int deleteItem;
        const wchar_t *titles;
    } const steps[] = {
        {"clear", [](CChapterListView &view) { view.ClearList(); }, 1, 0, L""},
        {"refill", [](CChapterListView &view) { Fill(view, Numbered(3)); }, 1, 0, L"c0c1c2"},
        {"delete one", [](CChapterListView &view) { view.DeleteItem(2); }, 0, 1, L"c0c1c3c4"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        Fill(View(), Numbered(5));
        testing_support::CNotifyCatcher catcher(Dialog());
        heap_watch::Start();
        step.run(View());
        heap_watch::Stop();
        EXPECT_EQ(step.deleteAll, catcher.Count(LVN_DELETEALLITEMS));
        EXPECT_EQ(step.deleteItem, catcher.Count(LVN_DELETEITEM));
        std::wstring titles;
        for (const Row &row : Rows(List())) titles += row.title;
        EXPECT_EQ(step.titles, titles);
        for (int i = 0; i < ItemCount(List()); ++i)
            EXPECT_EQ(Rows(List())[i].title, ItemChapter(List(), i)->m_Text) << "item " << i;
        EXPECT_EQ(0, heap_watch::DoubleFrees());
    }
}

// Hiding the dialog, as the commands do, empties its list the same way.
TEST_P(ListViewTest, HidingTheDialogEmptiesTheListInOneNotification) {
    CChapterDialog &dialog = GetParam() == EDIT
                                 ? static_cast<CChapterDialog &>(m_Probe.EditDlg())
                                 : static_cast<CChapterDialog &>(m_Probe.SelectDlg());
    Fill(View(), Numbered(50));
    testing_support::CNotifyCatcher catcher(Dialog());
    dialog.Hide();
    EXPECT_EQ(0, ItemCount(List()));
    EXPECT_EQ(1, catcher.Count(LVN_DELETEALLITEMS));
    EXPECT_EQ(0, catcher.Count(LVN_DELETEITEM));
}

// Redraw is off only while the list is filled or emptied: a change after
// that still repaints.
TEST_P(ListViewTest, FillAndClearLeaveTheListRepainting) {
    ::ShowWindow(Dialog(), SW_SHOW);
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
    CChapterData data;
    data.Add(CChapterInfo());
    heap_watch::Start();
    view.InitListColumns();
    view.InsertItem(std::make_unique<CChapterInfo>(), 0);
    view.FillList(&data);
    view.ClearList();
    view.UpdateSetButton();
    CChapterInfo *pInfo = nullptr;
    EXPECT_FALSE(view.GetItemChapter(0, pInfo));
    EXPECT_EQ(nullptr, pInfo);
    dialog.Show();
    dialog.Hide();
    heap_watch::Stop();
    EXPECT_EQ(0, heap_watch::LiveBlocks()) << "the inserted chapter is freed";
    EXPECT_EQ(0, heap_watch::DoubleFrees());
}

}  // namespace
