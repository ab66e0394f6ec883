// The windows that the system opens on the plug-in's behalf, as the user
// meets them: a popup menu and the classic save dialog. The tests and the
// sandbox's tour, which both play the user, find and answer them here.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace system_windows {

struct MenuItem {
    std::wstring text;
    bool enabled;
};

// The popup menu that this thread tracks, or null.
HWND FindPopupMenu();
std::vector<MenuItem> PopupMenuItems(HWND menuWindow);
// As the keyboard does: down to the item at index, Enter; for -1, Escape.
void ChooseMenuItem(HWND menuWindow, int index);

// The save dialog (or the open dialog: the same classic file dialog) that
// owner's code waits in on this thread, or null.
HWND FindSaveDialog(HWND owner);
// The file name it proposes and the file types it offers.
std::wstring SaveDialogName(HWND save);
std::vector<std::wstring> SaveDialogTypes(HWND save);
// The names that its file list shows (the save or the open dialog's), as
// the file type chosen lets it show them.
std::vector<std::wstring> FileDialogListed(HWND dialog);
// Chooses the file type at index as the drop-down list does, puts name in
// the file name box and presses the save button.
void AnswerSaveDialog(HWND save, int type, const std::wstring &name);

// Files dropped on the window from Explorer: WM_DROPFILES with a drop
// handle as the shell makes it, which the window's handler frees.
void DropFiles(HWND hwnd, const std::vector<std::wstring> &paths);

}  // namespace system_windows
