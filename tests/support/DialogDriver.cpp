/*
 * Acts on dialogs and their list views through window messages and reads back what they show.
 * Mouse and command helpers send their messages straight to the window, while keys and the right
 * button's release are posted. Many of the actions then pump the queue, so that work the dialog
 * posted to itself is done before the test looks at the result. Everything here belongs on the
 * thread that owns the dialog, since the pump serves only the calling thread's queue.
 */
#include "support/DialogDriver.h"

#include <cstring>

#include "dialogs/ChapterDialog.h"

#include "support/KeyInput.h"
#include "support/TestFiles.h"

namespace dialog_driver {

namespace {

// The point is in the list's client coordinates, as mouse messages expect.
POINT ItemCentre(HWND hList, int index) {
    RECT rc = {};
    if (index >= 0) {
        // LVM_GETITEMRECT reads from rc.left which part of the item is wanted, then overwrites the
        // whole rectangle.
        rc.left = LVIR_LABEL;
        ::SendMessageW(hList, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rc));
    } else {
        RECT client;
        ::GetClientRect(hList, &client);
        // Two pixels above the bottom edge, halfway across. This is empty space only while the
        // rows don't reach down that far, so use -1 with short lists.
        rc.left = rc.right = client.right / 2;
        rc.top = rc.bottom = client.bottom - 2;
    }
    POINT pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    return pt;
}

void Mouse(HWND hList, UINT msg, POINT pt) {
    ::SendMessageW(hList, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
}

}  // namespace

// Null when none of the windows has the control.
HWND FindWithControl(const std::vector<HWND> &windows, int controlId) {
    for (HWND hwnd : windows)
        if (::GetDlgItem(hwnd, controlId) != nullptr) return hwnd;
    return nullptr;
}

std::wstring ItemText(HWND hList, int index, int subItem) {
    // Text past 4,095 characters is cut off; a row that doesn't exist leaves the buffer empty.
    WCHAR buffer[4096] = {};
    LVITEMW item = {};
    item.iSubItem = subItem;
    item.pszText = buffer;
    item.cchTextMax = 4096;
    ::SendMessageW(hList, LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
    return buffer;
}

std::vector<Row> Rows(HWND hList) {
    std::vector<Row> rows;
    for (int i = 0; i < ItemCount(hList); ++i)
        rows.push_back({ItemText(hList, i, 0), ItemText(hList, i, 1)});
    return rows;
}

int ItemCount(HWND hList) {
    return static_cast<int>(::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
}

int SelectedItem(HWND hList) {
    // The search starts from -1, before the first row, so the result is the first selected row, or
    // -1 when there is none.
    return static_cast<int>(
        ::SendMessageW(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int FocusedItem(HWND hList) {
    return static_cast<int>(
        ::SendMessageW(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

std::unique_ptr<CChapterInfo> ItemChapter(HWND hList, int index) {
    const HWND hDlg = ::GetParent(hList);
    const CChapterDialog *pDialog =
        reinterpret_cast<const CChapterDialog *>(::GetWindowLongPtrW(hDlg, GWLP_USERDATA));
    // Guards against a window with no dialog bound to it and against a list other than the
    // dialog's chapter list.
    if (pDialog == nullptr || pDialog->m_ListView.GetList() != hList) return nullptr;
    std::unique_ptr<CChapterInfo> chapter(new CChapterInfo);
    if (!pDialog->m_ListView.GetItemChapter(index, *chapter)) return nullptr;
    return chapter;
}

std::vector<ULONGLONG> Positions(HWND hList) {
    std::vector<ULONGLONG> positions;
    for (int i = 0; i < ItemCount(hList); ++i) {
        const std::unique_ptr<CChapterInfo> pInfo = ItemChapter(hList, i);
        // A row without a chapter still gets an entry, all bits set, so that indexes here match
        // the rows.
        positions.push_back(pInfo ? PositionOf(*pInfo) : ~0ULL);
    }
    return positions;
}

void Select(HWND hList, int index) {
    LVITEMW item = {};
    // The mask names the bits to change and the state their new values; other state bits stay as
    // they are.
    item.state = item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(hList, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

void ClearSelection(HWND hList) {
    LVITEMW item = {};
    // The state is left at 0, so the selected bit is cleared; index -1 applies it to all rows. The
    // focus is not touched.
    item.stateMask = LVIS_SELECTED;
    ::SendMessageW(hList, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(&item));
}

void DoubleClick(HWND hList, int index) {
    const POINT pt = ItemCentre(hList, index);
    // The order Windows uses for a double click: the second press arrives as WM_LBUTTONDBLCLK
    // instead of a second button-down. Sent messages are not combined into one by the system, so
    // it is spelled out.
    Mouse(hList, WM_LBUTTONDOWN, pt);
    Mouse(hList, WM_LBUTTONUP, pt);
    Mouse(hList, WM_LBUTTONDBLCLK, pt);
    Mouse(hList, WM_LBUTTONUP, pt);
    testing_support::PumpMessages();
}

void SingleClick(HWND hList, int index) {
    const POINT pt = ItemCentre(hList, index);
    Mouse(hList, WM_LBUTTONDOWN, pt);
    Mouse(hList, WM_LBUTTONUP, pt);
    testing_support::PumpMessages();
}

void NotifyDoubleClick(HWND hDlg, int listId, int index) {
    // Only the header, the item and the subitem are filled in; the click point and key flags stay
    // 0.
    NMITEMACTIVATE activate = {};
    activate.hdr.hwndFrom = ::GetDlgItem(hDlg, listId);
    activate.hdr.idFrom = static_cast<UINT_PTR>(listId);
    activate.hdr.code = NM_DBLCLK;
    activate.iItem = index;
    activate.iSubItem = 0;
    ::SendMessageW(hDlg, WM_NOTIFY, static_cast<WPARAM>(listId),
                   reinterpret_cast<LPARAM>(&activate));
}

std::wstring Text(HWND hDlg, int id) {
    WCHAR buffer[4096] = {};
    ::GetDlgItemTextW(hDlg, id, buffer, 4096);
    return buffer;
}

std::wstring WindowText(HWND hwnd) {
    WCHAR buffer[4096] = {};
    ::GetWindowTextW(hwnd, buffer, 4096);
    return buffer;
}

void SetText(HWND hDlg, int id, const std::wstring &text) {
    ::SetDlgItemTextW(hDlg, id, text.c_str());
}

bool IsEnabled(HWND hDlg, int id) { return ::IsWindowEnabled(::GetDlgItem(hDlg, id)) != FALSE; }

void Click(HWND hDlg, int id) {
    ::SendMessageW(::GetDlgItem(hDlg, id), BM_CLICK, 0, 0);
    testing_support::PumpMessages();
}

// Goes to the dialog itself and bypasses the button, hence the disabled state has no say. Nothing
// is pumped here; the dialog's own result is returned.
LRESULT Command(HWND hDlg, int id) {
    return ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                          reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, id)));
}

void PressKey(HWND hDlg, WPARAM key, HWND target) {
    const HWND focus = ::GetFocus();
    // IsChild is false for hDlg itself, so focus on the dialog also ends up at hDlg.
    if (target == nullptr) target = focus != nullptr && ::IsChild(hDlg, focus) ? focus : hDlg;
    // Posted, not sent: keyboard handling that sits in a message loop or hook sees only messages
    // taken from the queue.
    testing_support::PostKey(key, testing_support::KEY_PLAIN, target);
    testing_support::PumpMessages();
}

void CloseBox(HWND hDlg) {
    ::SendMessageW(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    testing_support::PumpMessages();
}

SIZE WindowSize(HWND hwnd) {
    RECT rc;
    ::GetWindowRect(hwnd, &rc);
    SIZE size = {rc.right - rc.left, rc.bottom - rc.top};
    return size;
}

SIZE ClientSize(HWND hwnd) {
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    SIZE size = {rc.right - rc.left, rc.bottom - rc.top};
    return size;
}

// The frame is the difference between the two sizes and is added to the wanted client size. With a
// window of 516 x 339 around a client area of 500 x 300, asking for 400 x 200 sets 416 x 239.
void SetClientSize(HWND hwnd, int width, int height) {
    const SIZE window = WindowSize(hwnd);
    const SIZE client = ClientSize(hwnd);
    ::SetWindowPos(hwnd, nullptr, 0, 0, window.cx - client.cx + width,
                   window.cy - client.cy + height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    testing_support::PumpMessages();
}

POINT RightClickPoint(HWND hList, int index) {
    POINT pt = ItemCentre(hList, index);
    ::ClientToScreen(hList, &pt);
    return pt;
}

// The list view watches for a drag from the button-down on, in a loop of its
// own that takes the button-up from the queue: the up is queued first. The
// cursor goes to the point too: the list reports the menu's point from the
// position of the last message taken from the queue, which is the cursor's
// when it was posted.
void RightClick(HWND hList, int index) {
    const POINT pt = ItemCentre(hList, index);
    const POINT screen = RightClickPoint(hList, index);
    ::SetCursorPos(screen.x, screen.y);
    ::PostMessageW(hList, WM_RBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    ::SendMessageW(hList, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(pt.x, pt.y));
    testing_support::PumpMessages();
}

std::wstring ClipboardText() {
    std::wstring text;
    // A clipboard held open by another program gives the same empty result as one without text.
    if (!::OpenClipboard(nullptr)) return text;
    const HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    const WCHAR *pText = data != nullptr ? static_cast<const WCHAR *>(::GlobalLock(data)) : nullptr;
    if (pText != nullptr) {
        // Copied before the unlock, because the memory belongs to the clipboard and may go once it
        // is closed.
        text = pText;
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return text;
}

void SetClipboardText(const std::wstring &text) {
    if (!::OpenClipboard(nullptr)) return;
    ::EmptyClipboard();
    // CF_UNICODETEXT needs the terminating null, so it is part of the size.
    const SIZE_T bytes = (text.size() + 1) * sizeof(WCHAR);
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory != nullptr) {
        ::memcpy(::GlobalLock(memory), text.c_str(), bytes);
        ::GlobalUnlock(memory);
        // After a successful call the system owns the memory, and freeing it would break the
        // clipboard; only a refused block is still ours to free.
        if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) ::GlobalFree(memory);
    }
    ::CloseClipboard();
}

void ClearClipboard() {
    // When the clipboard can't be opened, its old contents stay.
    if (!::OpenClipboard(nullptr)) return;
    ::EmptyClipboard();
    ::CloseClipboard();
}

}  // namespace dialog_driver
