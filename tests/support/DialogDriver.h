// Drives the real dialog windows the way the user and the list view do: by
// control ID, with the messages the controls themselves send.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "chapter/ChapterData.h"
#include "testhost/SystemWindows.h"

namespace dialog_driver {

struct Row {
    std::wstring time;
    std::wstring title;
};

// The first of the windows that holds a control with this ID.
HWND FindWithControl(const std::vector<HWND> &windows, int controlId);

std::wstring ItemText(HWND hList, int index, int subItem);
std::vector<Row> Rows(HWND hList);
int ItemCount(HWND hList);
int SelectedItem(HWND hList);
int FocusedItem(HWND hList);
// A copy of the chapter that row index of a dialog's list shows, or null:
// the list is virtual, so the row's chapter is asked of the dialog bound to
// the list's parent window.
std::unique_ptr<CChapterInfo> ItemChapter(HWND hList, int index);
// The positions of the items' chapters, in list order.
std::vector<ULONGLONG> Positions(HWND hList);
// Selects and focuses, so that the list sends its item-changed notifications.
void Select(HWND hList, int index);
// Takes away the selection of every item.
void ClearSelection(HWND hList);
// A left double click in the middle of the item, or in empty space past
// the items when index is -1.
void DoubleClick(HWND hList, int index);
void SingleClick(HWND hList, int index);
// The list's double-click notification for an item (-1: empty space), sent
// straight to the dialog: for lists that are hidden or covered.
void NotifyDoubleClick(HWND hDlg, int listId, int index);

std::wstring Text(HWND hDlg, int id);
// A window's own text: a dialog's caption.
std::wstring WindowText(HWND hwnd);
void SetText(HWND hDlg, int id, const std::wstring &text);
bool IsEnabled(HWND hDlg, int id);
// A push button's click: the button's own click, then the messages it
// causes.
void Click(HWND hDlg, int id);
// The command a button would send, also while the button is disabled.
LRESULT Command(HWND hDlg, int id);
// A key pressed on target, or where the focus is in hDlg (hDlg itself when
// the focus is elsewhere), delivered by a plain message loop: the plug-in's
// own keyboard handling gives it to the dialog, as in the host.
void PressKey(HWND hDlg, WPARAM key, HWND target = nullptr);
// The caption's close box.
void CloseBox(HWND hDlg);
// Files dropped on the window from Explorer.
using system_windows::DropFiles;

SIZE WindowSize(HWND hwnd);
SIZE ClientSize(HWND hwnd);
// Resizes the window so that its client area is width x height.
void SetClientSize(HWND hwnd, int width, int height);

// A right click on the item (or the list's empty part for -1), as the mouse
// gives it: button down, button up, with the cursor at the point.
void RightClick(HWND hList, int index);
// The screen point that RightClick clicks.
POINT RightClickPoint(HWND hList, int index);

// The clipboard's Unicode text; empty when there is none.
std::wstring ClipboardText();
// Puts text on the clipboard.
void SetClipboardText(const std::wstring &text);
// Leaves the clipboard empty.
void ClearClipboard();

}  // namespace dialog_driver
