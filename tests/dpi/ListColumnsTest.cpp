// The chapter lists' columns at the display scaling the program runs at: the
// suite runs this program in its own Wine prefix (96 DPI) and again in one
// whose LogPixels is 144 (150 %). At either, the time column holds the
// longest time whole and the title column takes the rest of the list, in both
// dialogs, after fills, inserts, deletes, resizes and with a scroll bar.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "chapter/ChapterTime.h"
#include "dialogs/DialogFixture.h"
#include "support/ListColumns.h"

using namespace dialog_driver;
using testing_support::Chapter;

namespace {

// The DPI the prefix was set up for; the default prefix has none set.
int ExpectedDpi() {
    const char *value = std::getenv("TAVREL_TEST_DPI");
    return value != nullptr ? std::atoi(value) : 96;
}

enum Which { EDIT, SELECT };

enum Step {
    SHOWN,           // shown and filled
    INSERTED_MANY,   // then enough inserted for a scroll bar
    DELETED_TO_TWO,  // then all but two deleted
    GROWN,           // the select dialog widened and heightened
    SHRUNK,          // the select dialog made smaller
    DPI_NOTICE,      // the columns set wrong, then the system's WM_DPICHANGED
};

struct Case {
    int dpi;
    Which dialog;
    int rows;
    Step step;
    bool scrollBar;  // a vertical scroll bar at the end
};

const Case kCases[] = {
    {96, EDIT, 0, SHOWN, false},
    {96, EDIT, 3, SHOWN, false},
    {96, EDIT, 60, SHOWN, true},
    {96, EDIT, 3, INSERTED_MANY, true},
    {96, EDIT, 60, DELETED_TO_TWO, false},
    {96, SELECT, 0, SHOWN, false},
    {96, SELECT, 3, SHOWN, false},
    {96, SELECT, 60, SHOWN, true},
    {96, SELECT, 3, INSERTED_MANY, true},
    {96, SELECT, 60, DELETED_TO_TWO, false},
    {96, SELECT, 3, GROWN, false},
    {96, SELECT, 60, GROWN, true},
    {96, SELECT, 60, SHRUNK, true},
    {144, EDIT, 0, SHOWN, false},
    {144, EDIT, 3, SHOWN, false},
    {144, EDIT, 60, SHOWN, true},
    {144, EDIT, 3, INSERTED_MANY, true},
    {144, EDIT, 60, DELETED_TO_TWO, false},
    {144, SELECT, 0, SHOWN, false},
    {144, SELECT, 3, SHOWN, false},
    {144, SELECT, 60, SHOWN, true},
    {144, SELECT, 3, INSERTED_MANY, true},
    {144, SELECT, 60, DELETED_TO_TWO, false},
    {144, SELECT, 3, GROWN, false},
    {144, SELECT, 60, GROWN, true},
    {144, SELECT, 60, SHRUNK, true},
    {96, EDIT, 60, DPI_NOTICE, true},
    {96, SELECT, 3, DPI_NOTICE, false},
    {144, EDIT, 60, DPI_NOTICE, true},
    {144, SELECT, 3, DPI_NOTICE, false},
};

const char *const kStepNames[] = {"shown", "inserted many", "deleted to two",
                                  "grown", "shrunk",        "DPI notice"};

// The first chapter has the largest time there is; every title is long
// enough to want more room than the list has.
std::vector<CChapterInfo> Chapters(int count) {
    std::vector<CChapterInfo> chapters;
    for (int i = 0; i < count; ++i) {
        const DWORD ms = i == 0 ? 0xFFFFFFFFUL : 60000UL * i;
        chapters.push_back(
            Chapter(1000ULL * (i + 1), ms,
                    L"第" + std::to_wstring(i) + L"章 とても長いチャプターのタイトル"));
    }
    return chapters;
}

class ListColumnsTest : public DialogTest {
protected:
    CChapterDialog &Dialog(Which which) {
        return which == EDIT ? static_cast<CChapterDialog &>(m_Probe.EditDlg())
                             : static_cast<CChapterDialog &>(m_Probe.SelectDlg());
    }
    HWND List(Which which) { return which == EDIT ? EditList() : SelectList(); }

    void Apply(const Case &c) {
        CChapterDialog &dialog = Dialog(c.dialog);
        dialog.Show();
        Fill(dialog.m_ListView, Chapters(c.rows));
        const HWND hDlg = dialog.GetHandle();
        const SIZE client = ClientSize(hDlg);
        switch (c.step) {
        case SHOWN:
            break;
        case INSERTED_MANY:
            for (int i = c.rows; i < 60; ++i)
                dialog.m_ListView.InsertItem(
                    std::make_unique<CChapterInfo>(Chapter(5000ULL + i, 1000UL * i, L"追加")), i);
            break;
        case DELETED_TO_TWO:
            while (ItemCount(List(c.dialog)) > 2) dialog.m_ListView.DeleteItem(1);
            break;
        case GROWN:
            SetClientSize(hDlg, client.cx + 200, client.cy + 100);
            break;
        case SHRUNK:
            SetClientSize(hDlg, client.cx - 100, client.cy - 60);
            break;
        case DPI_NOTICE: {
            const HWND hList = List(c.dialog);
            ::SendMessageW(hList, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(30, 0));
            ::SendMessageW(hList, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(20, 0));
            RECT suggested = {};
            ::GetWindowRect(hDlg, &suggested);
            const WORD dpi = static_cast<WORD>(WindowDpi(hDlg));
            ::SendMessageW(hDlg, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                           reinterpret_cast<LPARAM>(&suggested));
            break;
        }
        }
        testing_support::PumpMessages();
    }

    static void ExpectTimeColumnHoldsTheLongestTime(HWND hList, int dpi) {
        const int width = ColumnWidth(hList, 0);
        const int scaled = ::MulDiv(100, dpi, 96);
        const int fitting = FittingColumnWidth(hList, kLongestTimeText);
        ASSERT_GT(fitting, 0);
        EXPECT_GE(width, scaled) << "100 pixels at 96 DPI, scaled";
        EXPECT_GE(width, fitting) << "the longest time whole, with the list's margins";
        EXPECT_LE(width, std::max(scaled, fitting + fitting / 8)) << "and no wider than needed";
        if (ItemCount(hList) == 0) return;
        const std::wstring shown = ItemText(hList, 0, 0);
        EXPECT_EQ(kLongestTimeText, shown);
        const auto stringWidth = [hList](const std::wstring &text) {
            return static_cast<int>(::SendMessageW(hList, LVM_GETSTRINGWIDTHW, 0,
                                                   reinterpret_cast<LPARAM>(text.c_str())));
        };
        const int margins = fitting - stringWidth(kLongestTimeText);
        EXPECT_LE(stringWidth(shown), width - margins) << "the item's own text";
    }

    static void ExpectColumnsFillTheList(HWND hList) {
        EXPECT_EQ(ClientSize(hList).cx, ColumnWidth(hList, 0) + ColumnWidth(hList, 1));
        EXPECT_FALSE(HasHorizontalScrollBar(hList));
    }
};

TEST_F(ListColumnsTest, TheDialogsAreShownAtTheDpiOfThePrefix) {
    for (Which which : {EDIT, SELECT}) {
        Dialog(which).Show();
        EXPECT_EQ(ExpectedDpi(), WindowDpi(Dialog(which).GetHandle())) << which;
    }
}

TEST_F(ListColumnsTest, TimeColumnHoldsTheLongestTimeAndTitleColumnTakesTheRest) {
    const int dpi = WindowDpi(SelectDlg());
    for (const Case &c : kCases) {
        if (c.dpi != dpi) continue;
        SCOPED_TRACE(testing::Message()
                     << c.dpi << " DPI, " << (c.dialog == EDIT ? "edit" : "select") << ", "
                     << c.rows << " rows, " << kStepNames[c.step]);
        // Each case starts from the dialogs as created.
        m_Probe.EditDlg().Hide();
        m_Probe.SelectDlg().Hide();
        const SIZE initial = ClientSize(SelectDlg());
        Apply(c);
        const HWND hList = List(c.dialog);
        ExpectTimeColumnHoldsTheLongestTime(hList, dpi);
        ExpectColumnsFillTheList(hList);
        EXPECT_EQ(c.scrollBar, HasVerticalScrollBar(hList));
        SetClientSize(SelectDlg(), initial.cx, initial.cy);
    }
}

}  // namespace
