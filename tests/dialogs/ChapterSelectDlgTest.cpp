// The chapter select dialog: a resizable list that jumps on double click,
// and the host's driver-change event hiding whichever dialog is up.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "fakedriver/FakeDriver.h"

using namespace dialog_driver;
using testing_support::Chapter;

namespace {

// Shorthands for the select dialog: Dlg() gives the object, whose stored rectangles and file path
// the tests use directly, while SelectDlg() and List() give window handles for the Win32 calls.
class SelectDialogTest : public DialogTest {
protected:
    CChapterSelectDlg &Dlg() { return m_Probe.SelectDlg(); }
    HWND List() { return SelectList(); }
};

TEST_F(SelectDialogTest, RecordsTheDialogsClientAndTheListsWindowRectangleAtInitialisation) {
    RECT rc;
    ::GetClientRect(SelectDlg(), &rc);
    // A client rectangle starts at 0,0, so m_rcDialog.right and m_rcDialog.bottom are also the
    // client width and height; the resize tests below use them that way.
    EXPECT_TRUE(::EqualRect(&rc, &Dlg().m_rcDialog));
    ::GetWindowRect(List(), &rc);
    ::MapWindowPoints(nullptr, SelectDlg(), reinterpret_cast<POINT *>(&rc), 2);
    // m_rcList is kept in the dialog's client coordinates, so the screen rectangle from
    // GetWindowRect has to be mapped, as two points, before the two can be compared.
    EXPECT_TRUE(::EqualRect(&rc, &Dlg().m_rcList));
    // Two empty rectangles would also compare equal; these checks rule that out.
    EXPECT_GT(Dlg().m_rcList.left, 0);
    EXPECT_GT(Dlg().m_rcList.right, Dlg().m_rcList.left);
}

// The list's window size, border and all, changes by exactly as much as the
// dialog's client size: back at the start it is as it was, border included.
TEST_F(SelectDialogTest, TheListFollowsTheChangeOfTheClientSizeSinceInitialisation) {
    const LONG dialogW = Dlg().m_rcDialog.right, dialogH = Dlg().m_rcDialog.bottom;
    const SIZE initial = WindowSize(List()), initialClient = ClientSize(List());
    const LONG listW = initial.cx, listH = initial.cy;
    RECT before;
    ::GetWindowRect(List(), &before);
    // dw and dh count from the size at initialisation, not from the case before. "grown again"
    // follows -10 x -20, so the dialog really grows by 110 x 25 there, yet the list must end at
    // listW + 100 and listH + 5.
    struct Case {
        const char *what;
        int dw, dh;  // client size change
        LONG w, h;   // the list's window size then
    } const cases[] = {
        {"grown by 40 x 30", 40, 30, listW + 40, listH + 30},
        {"back to the start", 0, 0, listW, listH},
        {"shrunk by 10 x 20", -10, -20, listW - 10, listH - 20},
        {"grown again", 100, 5, listW + 100, listH + 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetClientSize(SelectDlg(), dialogW + c.dw, dialogH + c.dh);
        // Windows can limit the size a window takes; unless the dialog really got the size asked
        // for, the list sizes expected below would mean nothing.
        ASSERT_EQ(dialogW + c.dw, ClientSize(SelectDlg()).cx);
        ASSERT_EQ(dialogH + c.dh, ClientSize(SelectDlg()).cy);
        EXPECT_EQ(c.w, WindowSize(List()).cx);
        EXPECT_EQ(c.h, WindowSize(List()).cy);
        EXPECT_EQ(initial.cx - initialClient.cx, WindowSize(List()).cx - ClientSize(List()).cx)
            << "the border stays";
        RECT now;
        ::GetWindowRect(List(), &now);
        // Compared in screen coordinates, so this also relies on the dialog's own corner staying
        // put while it is resized.
        EXPECT_EQ(before.left, now.left) << "its corner stays";
        EXPECT_EQ(before.top, now.top);
    }
}

TEST_F(SelectDialogTest, SizeMessagesByTypeAndDimensionsBelowZero) {
    const LONG dialogW = Dlg().m_rcDialog.right, dialogH = Dlg().m_rcDialog.bottom;
    const LONG listW = WindowSize(List()).cx, listH = WindowSize(List()).cy;
    // The part of the client width the list doesn't take. The list's width is the message's width
    // less this: marginW gives exactly 0, and marginW - 5 would give -5, which must become 0.
    const LONG marginW = dialogW - listW;
    struct Case {
        const char *what;
        WPARAM type;
        int width, height;
        INT_PTR result;
        LONG w, h;  // the list's window size afterwards; -1: as before
    } const cases[] = {
        {"restored", SIZE_RESTORED, dialogW + 7, dialogH + 9, TRUE, listW + 7, listH + 9},
        {"maximized", SIZE_MAXIMIZED, dialogW + 300, dialogH + 200, TRUE, listW + 300, listH + 200},
        {"minimized", SIZE_MINIMIZED, 0, 0, FALSE, -1, -1},
        {"other types", SIZE_MAXSHOW, 1, 1, FALSE, -1, -1},
        {"width to exactly 0", SIZE_RESTORED, marginW, dialogH, TRUE, 0, listH},
        {"width below 0", SIZE_RESTORED, marginW - 5, dialogH, TRUE, 0, listH},
        {"height below 0", SIZE_RESTORED, dialogW, 0, TRUE, listW, 0},
        {"both below 0", SIZE_RESTORED, 0, 0, TRUE, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ::SetWindowPos(List(), nullptr, 0, 0, 123, 45, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The procedure is called directly, so the dialog keeps its real size and the result has
        // to come from the dimensions in the message. MAKELPARAM keeps 16 bits of each, so a
        // negative list size can only be reached through a dialog smaller than the margins.
        EXPECT_EQ(c.result, CChapterSelectDlg::DialogProc(SelectDlg(), WM_SIZE, c.type,
                                                          MAKELPARAM(c.width, c.height)));
        // The list was set to 123 x 45 just before the call, so an ignored message shows as that
        // size, and a handled one can't pass on what the previous case left behind.
        EXPECT_EQ(c.w < 0 ? 123 : c.w, WindowSize(List()).cx);
        EXPECT_EQ(c.h < 0 ? 45 : c.h, WindowSize(List()).cy);
    }
}

TEST_F(SelectDialogTest, MinimizingLeavesTheListAndRestoringAppliesTheRule) {
    const SIZE initial = WindowSize(List());
    Dlg().Show();
    SetClientSize(SelectDlg(), Dlg().m_rcDialog.right + 40, Dlg().m_rcDialog.bottom + 30);
    const SIZE grown = WindowSize(List());
    ::ShowWindow(SelectDlg(), SW_MINIMIZE);
    // Lets messages still queued by the change of state arrive before the sizes are read.
    testing_support::PumpMessages();
    EXPECT_TRUE(::IsIconic(SelectDlg()));
    EXPECT_EQ(grown.cx, WindowSize(List()).cx);
    EXPECT_EQ(grown.cy, WindowSize(List()).cy);
    ::ShowWindow(SelectDlg(), SW_RESTORE);
    testing_support::PumpMessages();
    EXPECT_FALSE(::IsIconic(SelectDlg()));
    // Still the initial size plus 40 x 30: neither the empty client area of a minimized window nor
    // a second addition of the growth has got into it.
    EXPECT_EQ(initial.cx + 40, WindowSize(List()).cx);
    EXPECT_EQ(initial.cy + 30, WindowSize(List()).cy);
}

TEST_F(SelectDialogTest, ShowReadsTheChapterFileAndHideEmptiesTheList) {
    CChapterData onDisk;
    onDisk.Add(Chapter(300, 60000, L"b"));
    onDisk.Add(Chapter(100, 0, L"a"));
    ASSERT_TRUE(onDisk.Save(ChapterFile()));
    // The chapters in memory are emptied, so the two rows expected below can only come from the
    // file.
    m_Probe.ChapterData().reset(new CChapterData);
    Dlg().m_FilePath = ChapterFile();
    Dlg().Show();
    EXPECT_TRUE(::IsWindowVisible(SelectDlg()));
    const std::vector<Row> rows = Rows(List());
    ASSERT_EQ(2u, rows.size());
    // 60000 ms reads as one minute. "b" comes first although its position and time are the later
    // ones: the list keeps the file's order and doesn't sort.
    EXPECT_EQ(L"00:01:00.000", rows[0].time);
    EXPECT_EQ(L"b", rows[0].title);
    EXPECT_EQ(L"a", rows[1].title);
    EXPECT_EQ(0, SelectedItem(List()));
    Dlg().Hide();
    EXPECT_FALSE(::IsWindowVisible(SelectDlg()));
    EXPECT_EQ(0, ItemCount(List()));

    // This test never writes none.ini, so there are no chapters to read: the dialog still appears,
    // with an empty list.
    Dlg().m_FilePath = ChapterFile(L"none.ini");
    Dlg().Show();
    EXPECT_TRUE(::IsWindowVisible(SelectDlg()));
    EXPECT_EQ(0, ItemCount(List()));
}

// The host's driver-change event (4): whichever dialog is up is hidden with its list
// emptied; a hidden one keeps what it has.
TEST_F(DialogTest, DriverChangeEventHidesTheVisibleDialogsAndEmptiesTheirLists) {
    struct Case {
        bool editShown, selectShown;
    } const cases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "edit " << c.editShown << " select " << c.selectShown);
        m_Probe.EditDlg().Hide();
        m_Probe.SelectDlg().Hide();
        if (c.editShown) m_Probe.EditDlg().Show();
        if (c.selectShown) m_Probe.SelectDlg().Show();
        // Filled after Show and Hide, since both change what a list holds. The different counts, 2
        // and 3, tell the two lists apart.
        FillEdit(Numbered(2));
        FillSelect(Numbered(3));
        m_Probe.ChapterData().reset(new CChapterData);
        m_Probe.CurrentFile() = L"C:\\rec\\a.ts";

        EXPECT_EQ(1, CTavrelChapter::EventCallback(TVTest::EVENT_DRIVERCHANGE, 0, 0, &m_Owner));
        EXPECT_FALSE(::IsWindowVisible(EditDlg()));
        EXPECT_FALSE(::IsWindowVisible(SelectDlg()));
        EXPECT_EQ(c.editShown ? 0 : 2, ItemCount(EditList()));
        EXPECT_EQ(c.selectShown ? 0 : 3, ItemCount(SelectList()));
        // The chapters and the current file are dropped in all four cases, even with neither
        // dialog up.
        EXPECT_EQ(nullptr, m_Probe.ChapterData().get());
        EXPECT_TRUE(m_Probe.CurrentFile().empty());
    }
}

}  // namespace

namespace {

// A refresh (here: another program writes the file, and the next command
// catches up with it) keeps the selected chapter, found again by its
// position and time, on its line of the list; a change past it leaves the
// view where it was.
TEST_F(SelectDialogTest, ARefreshKeepsTheSelectedChapterAndTheScrollPosition) {
    std::vector<CChapterInfo> chapters = Numbered(1001);
    ASSERT_TRUE(testing_support::ChapterList(chapters)->Save(ChapterFile()));
    Dlg().m_FilePath = ChapterFile();
    Dlg().Show();
    Select(List(), 700);
    ::SendMessageW(List(), LVM_ENSUREVISIBLE, 700, FALSE);
    const int top = static_cast<int>(::SendMessageW(List(), LVM_GETTOPINDEX, 0, 0));
    // The list must really have scrolled, or the checks of the top row below would prove little.
    ASSERT_GT(top, 600);
    // Writes the file behind the dialog's back, then runs a command, which makes the dialog read
    // it again. A failed ASSERT in here leaves only the lambda, not the test.
    auto writeAndCommand = [&](const CChapterInfo &added) {
        chapters.push_back(added);
        std::stable_sort(chapters.begin(), chapters.end(),
                         [](const CChapterInfo &a, const CChapterInfo &b) {
                             return PositionOf(a) < PositionOf(b);
                         });
        ASSERT_TRUE(testing_support::ChapterList(chapters)->Save(ChapterFile()));
        CTavrelChapter::EventCallback(TVTest::EVENT_COMMAND, COMMAND_NEXT_CHAPTER, 0, &m_Owner);
    };
    // The cases build on each other. The first pushes c700 from row 700 to 701, and the top row
    // moves by one with it, so c700 stays on the same line of the view: 701 - (top + 1) = 700 -
    // top. The second adds past it, so both numbers stay.
    const struct {
        const char *m_What;
        CChapterInfo m_Added;
        int m_Selected, m_Top;
    } cases[] = {
        {"a chapter before it", Chapter(1, 1, L"first"), 701, top + 1},
        {"a chapter after it", Chapter(5000000, 1, L"last"), 701, top + 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.m_What);
        writeAndCommand(c.m_Added);
        EXPECT_EQ(static_cast<int>(chapters.size()), ItemCount(List()));
        EXPECT_EQ(c.m_Selected, SelectedItem(List()));
        EXPECT_EQ(L"c700", Rows(List())[c.m_Selected].title);
        EXPECT_EQ(c.m_Top, static_cast<int>(::SendMessageW(List(), LVM_GETTOPINDEX, 0, 0)));
    }
    // The selected chapter deleted by another program: the view stays, and
    // the chapter that took its row is selected and focused, so that the
    // arrow keys go on from the place the user was at.
    chapters.erase(chapters.begin() + 701);
    // Row 701 held c700, because "first" had taken row 0; with it erased, c701 moves up into that
    // row.
    ASSERT_TRUE(testing_support::ChapterList(chapters)->Save(ChapterFile()));
    CTavrelChapter::EventCallback(TVTest::EVENT_COMMAND, COMMAND_NEXT_CHAPTER, 0, &m_Owner);
    EXPECT_EQ(static_cast<int>(chapters.size()), ItemCount(List()));
    EXPECT_EQ(701, SelectedItem(List()));
    EXPECT_EQ(701, FocusedItem(List()));
    EXPECT_EQ(L"c701", Rows(List())[701].title);
    EXPECT_EQ(top + 1, static_cast<int>(::SendMessageW(List(), LVM_GETTOPINDEX, 0, 0)));
    // The last chapter selected and deleted: the one now last.
    Select(List(), ItemCount(List()) - 1);
    // 1002 chapters are left here, so row 1001, "last", is selected. Once it is gone that row no
    // longer exists, and the selection has to fall back to row 1000.
    chapters.pop_back();
    ASSERT_TRUE(testing_support::ChapterList(chapters)->Save(ChapterFile()));
    CTavrelChapter::EventCallback(TVTest::EVENT_COMMAND, COMMAND_NEXT_CHAPTER, 0, &m_Owner);
    EXPECT_EQ(ItemCount(List()) - 1, SelectedItem(List()));
}

}  // namespace
