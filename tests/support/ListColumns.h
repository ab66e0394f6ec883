// What a report list's columns look like to the user: how wide the list
// itself would make a column for a text, and whether the columns fill it.
#pragma once

#include <windows.h>

#include <string>

namespace dialog_driver {

// The DPI the window is shown at, as the system tells it: GetDpiForWindow
// where user32 has it, else the screen's LOGPIXELSX.
int WindowDpi(HWND hwnd);
// The width the list view gives a column to hold text whole (LVSCW_AUTOSIZE),
// measured on a scratch list beside hList with hList's font: the text's
// LVM_GETSTRINGWIDTH and the list's own margins.
int FittingColumnWidth(HWND hList, const std::wstring &text);
int ColumnWidth(HWND hList, int column);
bool HasHorizontalScrollBar(HWND hList);
bool HasVerticalScrollBar(HWND hList);
// The darkest grey level (0 black to 255 white) in the cell of row and
// column as the list paints it now (through WM_PRINTCLIENT, whatever lies
// over the window): near 0 for text in the window's text colour, about the
// system's grey for a row drawn grey; 255 for an empty cell or no such row.
int DarkestInk(HWND hList, int row, int column);

}  // namespace dialog_driver
