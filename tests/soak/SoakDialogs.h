// The plug-in's dialog windows as the soak suites reach them: by control ID,
// with the messages that the controls themselves send to their dialog.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "chapter/ChapterData.h"

namespace soak {

// The first window of the list that holds a control with this ID.
HWND FindWithControl(const std::vector<HWND> &windows, int controlId);

int ItemCount(HWND hList);
int SelectedItem(HWND hList);
std::wstring ItemText(HWND hList, int index, int subItem);
// The chapter that the item owns (its item data), or null. The plug-in and
// this program are built from the same headers, so the layout is shared.
const CChapterInfo *ItemChapter(HWND hList, int index);

// Selects and focuses an item; the list sends its item-changed
// notifications to the dialog as it does for a click.
void SelectItem(HWND hList, int index);
void ClearSelection(HWND hList);
// The list's double-click notification for an item (-1: empty space).
void NotifyDoubleClick(HWND hDlg, int listId, int index);
// A push button's click as the button reports it.
void Click(HWND hDlg, int id);
// The caption's close box: the system command, then the command the dialog
// manager posts for it.
void CloseBox(HWND hDlg);

std::wstring Text(HWND hDlg, int id);
void SetText(HWND hDlg, int id, const std::wstring &text);

SIZE ClientSize(HWND hwnd);
SIZE WindowSize(HWND hwnd);

// Delivers the messages waiting for this thread's windows.
void Pump();

}  // namespace soak
