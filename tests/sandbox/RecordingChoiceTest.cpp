// The sandbox's recording list, chosen from its drop-down list as a user
// does: the driver plays the recording that the list shows, however the
// choice was made. The mouse is sent to the drop-down list and the keys to
// the focused window through the thread's queue, as the system delivers them.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "sandbox/SandboxWindow.h"
#include "support/KeyInput.h"
#include "support/SandboxControls.h"
#include "support/TestFiles.h"

using testing_support::PumpMessages;

namespace {

enum Choice {
    KEY_DOWN_THEN_ENTER,  // Down moves the list's selection, Enter closes it
    HOVER_THEN_ENTER,     // the pointer rests on an item, Enter takes it
    HOVER_THEN_CLICK,     // the pointer moves onto an item and clicks it
};

struct ChoiceRow {
    const char *what;
    Choice choice;
    int item;  // the item chosen, from "(none)" (item 0)
};

HWND RecordingList(HWND main) { return ::FindWindowExW(main, nullptr, WC_COMBOBOXW, nullptr); }

void Choose(HWND combo, const ChoiceRow &row) {
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(::GetComboBoxInfo(combo, &info));
    const HWND list = info.hwndList;
    if (row.choice == KEY_DOWN_THEN_ENTER) {
        for (int i = 0; i < row.item; ++i) testing_support::PostKey(VK_DOWN);
        testing_support::PostKey(VK_RETURN);
        return;
    }
    RECT item = {};
    ASSERT_NE(LB_ERR,
              ::SendMessageW(list, LB_GETITEMRECT, row.item, reinterpret_cast<LPARAM>(&item)));
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    ::PostMessageW(list, WM_MOUSEMOVE, 0, at);
    if (row.choice == HOVER_THEN_ENTER) {
        testing_support::PostKey(VK_RETURN);
        return;
    }
    ::PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(list, WM_LBUTTONUP, 0, at);
}

}  // namespace

TEST(SandboxRecordingChoice, TheDriverPlaysTheRecordingTheListShows) {
    testing_support::CSandboxControls controls;
    ASSERT_TRUE(controls.IsActive()) << "the built sandbox's manifest";
    const ChoiceRow rows[] = {
        {"Down, Down, Enter", KEY_DOWN_THEN_ENTER, 2},
        {"the pointer on an item, Enter", HOVER_THEN_ENTER, 2},
        {"the pointer on an item, a click", HOVER_THEN_CLICK, 3},
    };
    for (const ChoiceRow &row : rows) {
        SCOPED_TRACE(row.what);
        testing_support::CTempFolder plugins(L"sandbox-choice");
        CSandboxWindow window;
        ASSERT_TRUE(window.Create(plugins.Path(), SW_SHOW));
        const HWND combo = RecordingList(window.Window());
        ASSERT_NE(nullptr, combo);
        ::SetForegroundWindow(window.Window());
        ::SetFocus(combo);
        ::SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        PumpMessages();
        Choose(combo, row);
        PumpMessages();
        EXPECT_FALSE(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
        EXPECT_EQ(row.item, ::SendMessageW(combo, CB_GETCURSEL, 0, 0)) << "the list shows";
        EXPECT_EQ(static_cast<size_t>(row.item), window.Playback().Chosen()) << "the driver plays";
    }
}
