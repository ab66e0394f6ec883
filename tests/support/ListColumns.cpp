/*
 * Measures a report list by asking the control itself, through list-view messages, window styles
 * and a paint into memory. FittingColumnWidth builds a throwaway list and reads the outcome back
 * with ColumnWidth; DarkestInk has the list draw into a bitmap and scans one cell of it. Nothing
 * is kept between calls.
 */
#include "support/ListColumns.h"

#include <commctrl.h>

#include <algorithm>

namespace dialog_driver {

int WindowDpi(HWND hwnd) {
    typedef UINT(WINAPI * Func)(HWND);
    // Looked up at run time, because a static import would keep the program from loading where
    // user32 lacks the export.
    const Func func = reinterpret_cast<Func>(reinterpret_cast<void *>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (func != nullptr) return static_cast<int>(func(hwnd));
    const HDC hdc = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(hdc, LOGPIXELSX);
    ::ReleaseDC(nullptr, hdc);
    return dpi;
}

int FittingColumnWidth(HWND hList, const std::wstring &text) {
    // Created without WS_VISIBLE, so it never shows, and hList's own columns and rows stay
    // untouched.
    const HWND scratch =
        ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT, 0, 0, 400, 100,
                          ::GetParent(hList), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (scratch == nullptr) return -1;
    ::SendMessageW(scratch, WM_SETFONT, ::SendMessageW(hList, WM_GETFONT, 0, 0), FALSE);
    ::SendMessageW(scratch, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   ::SendMessageW(hList, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH;
    // Any starting width does, as LVSCW_AUTOSIZE replaces it below.
    column.cx = 10;
    ::SendMessageW(scratch, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<WCHAR *>(text.c_str());
    ::SendMessageW(scratch, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    ::SendMessageW(scratch, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE, 0));
    const int width = ColumnWidth(scratch, 0);
    ::DestroyWindow(scratch);
    return width;
}

int ColumnWidth(HWND hList, int column) {
    return static_cast<int>(::SendMessageW(hList, LVM_GETCOLUMNWIDTH, column, 0));
}

bool HasHorizontalScrollBar(HWND hList) {
    return (::GetWindowLongW(hList, GWL_STYLE) & WS_HSCROLL) != 0;
}

bool HasVerticalScrollBar(HWND hList) {
    return (::GetWindowLongW(hList, GWL_STYLE) & WS_VSCROLL) != 0;
}

}  // namespace dialog_driver

namespace dialog_driver {

int DarkestInk(HWND hList, int row, int column) {
    RECT client = {};
    ::GetClientRect(hList, &client);
    RECT cell = {};
    // The message reads its input from the rectangle, the column from top and the wanted part from
    // left, then overwrites both with the cell's bounds.
    cell.top = column;
    cell.left = LVIR_LABEL;
    if (!::SendMessageW(hList, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell)))
        return 255;
    const HDC screen = ::GetDC(hList);
    const HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = client.right;
    // A negative height stores the rows from the top down, and 32-bit pixels need no row padding,
    // so in a client area 200 wide the pixel at x 5, y 3 has index 605.
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    const HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::SendMessageW(hList, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory),
                   PRF_CLIENT | PRF_ERASEBKGND);
    ::GdiFlush();
    // The flush above completes GDI's batched drawing; only then may the bits be read directly.
    int darkest = 255;
    const DWORD *pixels = static_cast<const DWORD *>(bits);
    // Clipped to the client area, since a cell scrolled partly out of view has no pixels there.
    // One wholly outside leaves 255.
    for (LONG y = std::max(0L, cell.top); y < std::min(client.bottom, cell.bottom); ++y)
        for (LONG x = std::max(0L, cell.left); x < std::min(client.right, cell.right); ++x) {
            const DWORD pixel = pixels[y * client.right + x];
            // The bitmap keeps blue in the low byte, where GetRValue looks for red, but the
            // average is the same in either order.
            const int level = (GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel)) / 3;
            darkest = std::min(darkest, level);
        }
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(hList, screen);
    return darkest;
}

}  // namespace dialog_driver
