#include "testhost/SystemWindows.h"

#include <commctrl.h>
#include <shlobj.h>

namespace system_windows {

namespace {

// The classic file dialog's controls: the file name (a combo box or an
// edit) and the file types.
const int kFileNameCombo = 0x47C;
const int kFileNameEdit = 0x480;
const int kFileTypes = 0x470;

bool HasClass(HWND hwnd, const wchar_t *name) {
    WCHAR cls[32] = {};
    ::GetClassNameW(hwnd, cls, 32);
    return lstrcmpW(cls, name) == 0;
}

struct CSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK OnMenuWindow(HWND hwnd, LPARAM lParam) {
    // #32768 is the system's window class for menus. TRUE continues the enumeration, and FALSE
    // below ends it at the first match.
    if (!HasClass(hwnd, L"#32768") || !::IsWindowVisible(hwnd)) return TRUE;
    reinterpret_cast<CSearch *>(lParam)->found = hwnd;
    return FALSE;
}

BOOL CALLBACK OnSaveWindow(HWND hwnd, LPARAM lParam) {
    CSearch *pSearch = reinterpret_cast<CSearch *>(lParam);
    // #32770 is the class of dialogs in general, so the owner and the file types control tell this
    // one apart.
    if (!HasClass(hwnd, L"#32770") || ::GetWindow(hwnd, GW_OWNER) != pSearch->owner ||
        !::IsWindowVisible(hwnd) || ::GetDlgItem(hwnd, kFileTypes) == nullptr)
        return TRUE;
    pSearch->found = hwnd;
    return FALSE;
}

BOOL CALLBACK OnListView(HWND hwnd, LPARAM lParam) {
    if (!HasClass(hwnd, WC_LISTVIEWW)) return TRUE;
    reinterpret_cast<CSearch *>(lParam)->found = hwnd;
    return FALSE;
}

int NameBox(HWND save) {
    return ::GetDlgItem(save, kFileNameCombo) != nullptr ? kFileNameCombo : kFileNameEdit;
}

}  // namespace

HWND FindPopupMenu() {
    CSearch search = {nullptr, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), OnMenuWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<MenuItem> PopupMenuItems(HWND menuWindow) {
    std::vector<MenuItem> items;
    const HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    // A null menu or a failed count (-1) both leave the list empty.
    const int count = menu != nullptr ? ::GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        WCHAR text[256] = {};
        ::GetMenuStringW(menu, i, text, 256, MF_BYPOSITION);
        const UINT state = ::GetMenuState(menu, i, MF_BYPOSITION);
        items.push_back({text, (state & (MF_GRAYED | MF_DISABLED)) == 0});
    }
    return items;
}

void ChooseMenuItem(HWND menuWindow, int index) {
    if (index < 0) {
        ::PostMessageW(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
        return;
    }
    // The first Down selects the first item, so index 0 takes one press and index 2 takes three.
    // The keys are posted because the menu's modal loop takes them from the message queue.
    for (int i = 0; i <= index; ++i) ::PostMessageW(menuWindow, WM_KEYDOWN, VK_DOWN, 0);
    ::PostMessageW(menuWindow, WM_KEYDOWN, VK_RETURN, 0);
}

HWND FindSaveDialog(HWND owner) {
    CSearch search = {owner, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), OnSaveWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring SaveDialogName(HWND save) {
    WCHAR name[MAX_PATH] = {};
    ::GetDlgItemTextW(save, NameBox(save), name, MAX_PATH);
    return name;
}

std::vector<std::wstring> SaveDialogTypes(HWND save) {
    std::vector<std::wstring> types;
    const HWND combo = ::GetDlgItem(save, kFileTypes);
    const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR text[256] = {};
        ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        types.push_back(text);
    }
    return types;
}

std::vector<std::wstring> FileDialogListed(HWND dialog) {
    CSearch search = {dialog, nullptr};
    ::EnumChildWindows(dialog, OnListView, reinterpret_cast<LPARAM>(&search));
    std::vector<std::wstring> names;
    const int count = search.found != nullptr ? ListView_GetItemCount(search.found) : 0;
    for (int i = 0; i < count; ++i) {
        WCHAR text[MAX_PATH] = {};
        ListView_GetItemText(search.found, i, 0, text, MAX_PATH);
        names.push_back(text);
    }
    return names;
}

// CB_SETCURSEL does not notify the parent, so both notifications are sent by hand. The name is set
// after the type, so that nothing the dialog does to the name box on a type change can overwrite
// it.
void AnswerSaveDialog(HWND save, int type, const std::wstring &name) {
    const HWND combo = ::GetDlgItem(save, kFileTypes);
    ::SendMessageW(combo, CB_SETCURSEL, type, 0);
    // As a choice from the drop-down list ends: the selection changes, then
    // is confirmed.
    ::SendMessageW(save, WM_COMMAND, MAKEWPARAM(kFileTypes, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(combo));
    ::SendMessageW(save, WM_COMMAND, MAKEWPARAM(kFileTypes, CBN_SELENDOK),
                   reinterpret_cast<LPARAM>(combo));
    ::SetDlgItemTextW(save, NameBox(save), name.c_str());
    ::PostMessageW(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(save, IDOK)));
}

void DropFiles(HWND hwnd, const std::vector<std::wstring> &paths) {
    std::wstring names;
    for (const std::wstring &path : paths) names += path + L'\0';
    // Each path ends in a null and one more ends the list: "a" and "b" give a, 0, b, 0, 0, five
    // characters.
    names += L'\0';
    const SIZE_T bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (memory == nullptr) return;
    DROPFILES *pDrop = static_cast<DROPFILES *>(::GlobalLock(memory));
    // The offset from the start of the block to the names, which are copied in right behind the
    // structure.
    pDrop->pFiles = sizeof(DROPFILES);
    pDrop->fWide = TRUE;
    ::CopyMemory(pDrop + 1, names.data(), names.size() * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    ::SendMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

}  // namespace system_windows
