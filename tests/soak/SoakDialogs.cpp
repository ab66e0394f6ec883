/*
 * Drives and inspects dialogs by sending window messages and calling the dialog API from the
 * caller's thread. The list helpers pass pointers to local structs and buffers, which works
 * because SendMessageW returns only once the message is handled and the windows belong to this
 * process. Posted messages wait until Pump runs; CloseBox is the one action here that pumps by
 * itself.
 */
#include "SoakDialogs.h"

namespace soak {

HWND FindWithControl(const std::vector<HWND> &windows, int controlId) {
    for (HWND hwnd : windows)
        if (::GetDlgItem(hwnd, controlId) != nullptr) return hwnd;
    return nullptr;
}

int ItemCount(HWND hList) { return static_cast<int>(::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0)); }

int SelectedItem(HWND hList) {
    // Searching from -1 starts before the first item, so the lowest selected index comes back, or
    // -1 when nothing is selected.
    return static_cast<int>(::SendMessageW(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

std::wstring ItemText(HWND hList, int index, int subItem) {
    // Longer text is cut at 4,095 characters plus the terminator. The zero fill gives an empty
    // string if nothing is written.
    std::vector<WCHAR> buffer(4096, L'\0');
    LVITEMW item = {};
    item.iSubItem = subItem;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    ::SendMessageW(hList, LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
    return buffer.data();
}

const CChapterInfo *ItemChapter(HWND hList, int index) {
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    if (!::SendMessageW(hList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
    return reinterpret_cast<const CChapterInfo *>(item.lParam);
}

void SelectItem(HWND hList, int index) {
    LVITEMW item = {};
    item.state = item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(hList, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

void ClearSelection(HWND hList) {
    LVITEMW item = {};
    // The state stays zero while the mask names the selected bit, so that bit is cleared and the
    // focus is left alone. Index -1 applies this to every item.
    item.stateMask = LVIS_SELECTED;
    ::SendMessageW(hList, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
}

void NotifyDoubleClick(HWND hDlg, int listId, int index) {
    NMITEMACTIVATE activate = {};
    activate.hdr.hwndFrom = ::GetDlgItem(hDlg, listId);
    activate.hdr.idFrom = static_cast<UINT_PTR>(listId);
    activate.hdr.code = NM_DBLCLK;
    activate.iItem = index;
    activate.iSubItem = 0;
    ::SendMessageW(hDlg, WM_NOTIFY, static_cast<WPARAM>(listId), reinterpret_cast<LPARAM>(&activate));
}

void Click(HWND hDlg, int id) {
    ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, id)));
}

void CloseBox(HWND hDlg) {
    ::SendMessageW(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    // The posted command would otherwise still be queued on return, with the dialog not yet told
    // to close.
    Pump();
}

std::wstring Text(HWND hDlg, int id) {
    std::vector<WCHAR> buffer(4096, L'\0');
    ::GetDlgItemTextW(hDlg, id, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

void SetText(HWND hDlg, int id, const std::wstring &text) { ::SetDlgItemTextW(hDlg, id, text.c_str()); }

SIZE ClientSize(HWND hwnd) {
    RECT rc = {};
    ::GetClientRect(hwnd, &rc);
    SIZE size = {rc.right - rc.left, rc.bottom - rc.top};
    return size;
}

SIZE WindowSize(HWND hwnd) {
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    SIZE size = {rc.right - rc.left, rc.bottom - rc.top};
    return size;
}

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

}  // namespace soak
