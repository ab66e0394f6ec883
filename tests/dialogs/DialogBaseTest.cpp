// What both dialogs do alike, through the one dialog procedure: the answers
// it gives message by message, a window it never bound, the double click
// that jumps, and the ways the user closes a dialog. A table of the two
// dialogs, each row of a table giving what each of them answers.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "DialogFixture.h"
#include "fakedriver/FakeDriver.h"

using namespace dialog_driver;
using testing_support::Chapter;
using testing_support::NumberedChapters;

namespace {

struct Which {
    const char *name;
    bool edit;
};
const Which kBoth[] = {{"Edit", true}, {"Select", false}};

class DialogBaseTest : public DialogTest, public ::testing::WithParamInterface<Which> {
protected:
    bool IsEdit() const { return GetParam().edit; }
    CChapterDialog &Dlg() {
        return IsEdit() ? static_cast<CChapterDialog &>(m_Probe.EditDlg()) : m_Probe.SelectDlg();
    }
    HWND Window() { return IsEdit() ? EditDlg() : SelectDlg(); }
    int ListId() const { return IsEdit() ? IDC_CHAPTER_LIST : IDC_SELECT_LIST; }
    HWND List() { return ::GetDlgItem(Window(), ListId()); }
    void Fill(const std::vector<CChapterInfo> &chapters) {
        DialogTest::Fill(Dlg().m_ListView, chapters);
    }
};

TEST_P(DialogBaseTest, AnUnboundWindowAnswersFalseAndKeepsNoObject) {
    const HWND hDlg = ::CreateDialogParamW(
        g_hInstance, MAKEINTRESOURCEW(IsEdit() ? IDD_CHAPTER_EDIT : IDD_CHAPTER_SELECT), nullptr,
        CChapterDialog::DialogProc, 0);
    ASSERT_NE(nullptr, hDlg);
    const HWND hList = ::GetDlgItem(hDlg, ListId());
    const SIZE before = WindowSize(hList);
    EXPECT_EQ(0, ::GetWindowLongPtrW(hDlg, GWLP_USERDATA));
    NMHDR header = {hList, static_cast<UINT_PTR>(ListId()), static_cast<UINT>(NM_DBLCLK)};
    EXPECT_EQ(FALSE, CChapterDialog::DialogProc(hDlg, WM_INITDIALOG, 0, 0));
    EXPECT_EQ(FALSE, CChapterDialog::DialogProc(hDlg, WM_COMMAND, IDCANCEL, 0));
    EXPECT_EQ(FALSE, CChapterDialog::DialogProc(hDlg, WM_NOTIFY, ListId(),
                                                reinterpret_cast<LPARAM>(&header)));
    EXPECT_EQ(FALSE, CChapterDialog::DialogProc(hDlg, WM_SIZE, SIZE_RESTORED, MAKELPARAM(10, 10)));
    EXPECT_EQ(before.cx, WindowSize(hList).cx) << "the list is left alone";
    EXPECT_EQ(before.cy, WindowSize(hList).cy);
    EXPECT_EQ(FALSE, CChapterDialog::DialogProc(hDlg, WM_DESTROY, 0, 0));
    ::DestroyWindow(hDlg);
    EXPECT_EQ(Window(), Dlg().GetHandle()) << "the bound dialog is not disturbed";
}

TEST_P(DialogBaseTest, ProcedureAnswersFollowTheMessageTable) {
    Fill(NumberedChapters(2));
    const UINT_PTR own = ListId(), other = IsEdit() ? IDC_SELECT_LIST : IDC_CHAPTER_LIST;
    struct Case {
        const char *what;
        UINT msg;
        WPARAM wParam;
        UINT_PTR from;  // 0: no header
        UINT code;
        INT_PTR edit, select;
    } const cases[] = {
        {"add", WM_COMMAND, MAKEWPARAM(IDC_ADD, BN_CLICKED), 0, 0, TRUE, FALSE},
        {"delete", WM_COMMAND, MAKEWPARAM(IDC_DELETE, BN_CLICKED), 0, 0, TRUE, FALSE},
        {"set", WM_COMMAND, MAKEWPARAM(IDC_SET, BN_CLICKED), 0, 0, TRUE, FALSE},
        {"set, any notification code", WM_COMMAND, MAKEWPARAM(IDC_SET, 0x1234), 0, 0, TRUE, FALSE},
        {"title box change", WM_COMMAND, MAKEWPARAM(IDC_TITLE, EN_CHANGE), 0, 0, FALSE, FALSE},
        {"unknown command", WM_COMMAND, MAKEWPARAM(4242, 0), 0, 0, FALSE, FALSE},
        {"command 1, any notification code", WM_COMMAND, MAKEWPARAM(IDOK, 0x77), 0, 0, TRUE, TRUE},
        {"command 2", WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0, 0, TRUE, TRUE},
        {"item changed", WM_NOTIFY, 0, own, static_cast<UINT>(LVN_ITEMCHANGED), TRUE, FALSE},
        {"double click", WM_NOTIFY, 0, own, static_cast<UINT>(NM_DBLCLK), TRUE, TRUE},
        {"single click", WM_NOTIFY, 0, own, static_cast<UINT>(NM_CLICK), FALSE, FALSE},
        {"another control", WM_NOTIFY, 0, other, static_cast<UINT>(NM_DBLCLK), FALSE, FALSE},
        {"no header", WM_NOTIFY, 0, 0, 0, FALSE, FALSE},
        {"other message", WM_TIMER, 1, 0, 0, FALSE, FALSE},
    };
    testing_support::CMessageBoxCatcher box({Window()});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Dlg().Show();
        Fill(NumberedChapters(2));
        NMITEMACTIVATE notify = {};
        notify.hdr.hwndFrom = List();
        notify.hdr.idFrom = c.from;
        notify.hdr.code = c.code;
        notify.iItem = -1;
        const LPARAM lParam =
            c.msg == WM_NOTIFY && c.from != 0 ? reinterpret_cast<LPARAM>(&notify) : 0;
        EXPECT_EQ(IsEdit() ? c.edit : c.select,
                  CChapterDialog::DialogProc(Window(), c.msg, c.wParam, lParam));
    }
}

// Only a double click seeks: through the owner's link, to the selected
// chapter, while the driver plays the recording shown; the index of the
// previous-chapter steps goes back to 0, and the dialog keeps its list. With
// the link not open nothing is known of the recording played, and nothing
// happens.
TEST_P(DialogBaseTest, ADoubleClickSeeksToTheChapterAndResetsTheIndex) {
    for (bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "linked" : "the seek cannot be posted");
        CFakeDriver driver;
        if (linked) {
            ASSERT_TRUE(driver.Create());
            ASSERT_TRUE(m_Probe.OpenLink());
            ASSERT_TRUE(driver.SetFileName(L"C:\\rec\\rec.ts"));
        }
        Dlg().m_Recording = L"C:\\rec\\rec.ts";
        Dlg().Show();
        Fill({Chapter(100, 0, L"a"), Chapter(0x300000400ULL, 0, L"b")});
        m_Probe.CurrentIndex() = 7;
        SingleClick(List(), 1);
        EXPECT_EQ(1, SelectedItem(List()));
        EXPECT_EQ(7, m_Probe.CurrentIndex()) << "a single click only selects";
        testing_support::CMessageBoxCatcher box({Window()});
        DoubleClick(List(), 1);
        EXPECT_EQ(0, box.Count());
        EXPECT_EQ(linked ? 0 : 7, m_Probe.CurrentIndex());
        EXPECT_TRUE(::IsWindowVisible(Window()));
        EXPECT_EQ(2, ItemCount(List())) << "the dialog keeps its list";
        if (linked) {
            ASSERT_TRUE(driver.WaitForSeeks(1, 5000));
            CFakeDriver::SeekRequest seek = {};
            ASSERT_TRUE(driver.LastSeek(seek));
            EXPECT_EQ(1u, driver.SeekCount());
            EXPECT_EQ(0x400u, seek.PosLow);
            EXPECT_EQ(3u, seek.PosHigh);
            m_Probe.CloseLink();
        }
    }
}

// A dialog left on first.ts while the player moved on to second.ts: its
// caption names its recording, and a double click seeks neither recording
// but says why. The name is read at the click, so it makes no difference
// whether a command ran after the driver's file changed.
TEST_P(DialogBaseTest, ADoubleClickWhileAnotherRecordingPlaysSeeksNothingAndSaysWhy) {
    for (bool commandBetween : {false, true}) {
        SCOPED_TRACE(commandBetween ? "a command between" : "the click next");
        CFakeDriver driver;
        ASSERT_TRUE(driver.Create());
        driver.SetServing(false);
        ASSERT_TRUE(driver.SetFileName(L"C:\\rec\\first.ts"));
        CChapterData chapters;
        chapters.Add(Chapter(5000, 50, L"first's"));
        ASSERT_TRUE(chapters.Save(ChapterFile(L"first.ini")));
        Dlg().Hide();
        if (IsEdit())
            m_Probe.Commands().ToggleEditDialog();
        else
            m_Probe.Commands().ToggleSelectDialog();
        ASSERT_TRUE(::IsWindowVisible(Window()));
        const std::wstring caption = IsEdit() ? L"チャプターの編集" : L"チャプターの選択";
        EXPECT_EQ(L"first.ts - " + caption, WindowText(Window()));

        ASSERT_TRUE(driver.SetFileName(L"C:\\rec\\second.ts"));
        if (commandBetween) m_Probe.Commands().JumpChapter(JUMP_NEXT);
        driver.ClearSeeks();
        driver.ConsumeSignal();
        m_Probe.CurrentIndex() = 7;
        testing_support::CMessageBoxCatcher box({Window()});
        DoubleClick(List(), 0);
        EXPECT_EQ(1, box.Count());
        EXPECT_EQ(caption, box.Caption());
        const std::wstring said =
            L"このダイアログに表示している録画は再生中ではないため、チャプターに移動できません。";
        EXPECT_EQ(said + L"\r\nC:\\rec\\first.ts", box.Text());
        EXPECT_FALSE(driver.ConsumeSignal()) << "no seek asked for";
        EXPECT_EQ(0u, driver.SeekCount());
        EXPECT_EQ(7, m_Probe.CurrentIndex());
        EXPECT_EQ(1, ItemCount(List()));
        m_Probe.CloseLink();
    }
}

TEST_P(DialogBaseTest, ADoubleClickWithNothingSelectedOrNoOwnerDoesNothing) {
    CFakeDriver driver;
    ASSERT_TRUE(driver.Create());
    ASSERT_TRUE(m_Probe.OpenLink());
    Fill(NumberedChapters(2));
    m_Probe.CurrentIndex() = 7;
    ClearSelection(List());
    DoubleClick(List(), -1);
    EXPECT_EQ(-1, SelectedItem(List()));
    EXPECT_EQ(7, m_Probe.CurrentIndex());

    Dlg().SetOwner(nullptr);
    Select(List(), 0);
    DoubleClick(List(), 0);
    EXPECT_EQ(7, m_Probe.CurrentIndex());
    EXPECT_EQ(0u, driver.SeekCount());
}

// The close box and Escape close either dialog as its cancel does, dropping
// its list (and the edit dialog's unsaved chapters); Enter closes the select
// dialog, and the edit dialog only on its cancel button.
TEST_P(DialogBaseTest, TheWaysOfClosingHideTheDialogAndDropItsList) {
    struct Case {
        const char *how;
        bool edit, select;
        std::function<void(HWND)> act;
    } const cases[] = {
        {"cancel button", true, false, [](HWND h) { Click(h, IDCANCEL); }},
        {"close box", true, true, [](HWND h) { CloseBox(h); }},
        {"Escape", true, true, [](HWND h) { PressKey(h, VK_ESCAPE); }},
        {"Enter", false, true, [](HWND h) { PressKey(h, VK_RETURN); }},
        {"Enter on the cancel button", true, false,
         [](HWND h) { PressKey(h, VK_RETURN, ::GetDlgItem(h, IDCANCEL)); }},
    };
    for (const Case &c : cases) {
        if (!(IsEdit() ? c.edit : c.select)) continue;
        SCOPED_TRACE(c.how);
        Dlg().Show();
        Fill(NumberedChapters(2));
        ::SetFocus(List());
        c.act(Window());
        EXPECT_FALSE(::IsWindowVisible(Window()));
        EXPECT_TRUE(::IsWindow(Window()));
        EXPECT_EQ(0, ItemCount(List()));
    }
}

INSTANTIATE_TEST_SUITE_P(BothDialogs, DialogBaseTest, ::testing::ValuesIn(kBoth),
                         [](const ::testing::TestParamInfo<Which> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
