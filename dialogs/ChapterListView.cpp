#include "dialogs/ChapterListView.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "import/ChapterImport.h"

namespace {

int CountOf(HWND hList) { return static_cast<int>(::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0)); }

void SetState(HWND hList, int index, UINT state, UINT mask) {
    LVITEMW item = {};
    item.state = state;
    item.stateMask = mask;
    ::SendMessageW(hList, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&item));
}

// Copies what fits of text into the list's buffer, terminated.
void CopyText(const WCHAR *text, size_t length, WCHAR *buffer, int size) {
    if (buffer == nullptr || size <= 0) return;
    const size_t count = std::min(length, static_cast<size_t>(size - 1));
    std::copy(text, text + count, buffer);
    buffer[count] = L'\0';
}

// Time texts hold digits, colons and a point only: no letter case to fold.
bool StartsWith(const WCHAR *text, const WCHAR *prefix) {
    for (; *prefix != L'\0'; ++text, ++prefix)
        if (*text != *prefix) return false;
    return true;
}

const int kTimeColumnWidthAt96 = 100;
// LVM_GETSTRINGWIDTH gives the text alone; the list leaves this much room
// around an item's text (what LVSCW_AUTOSIZE adds), at 96 DPI.
const int kTextMarginsAt96 = 12;
// WM_DPICHANGED_AFTERPARENT, which the SDK declares only for Windows 10.
const UINT kDpiChangedAfterParent = 0x02E3;
// The list view's own window procedure, the same for every list: the lists
// are subclassed by their window procedure, not with SetWindowSubclass.
// comctl32 keeps a SetWindowSubclass chain in a window property, and under
// Wine every GetPropW is a round trip to the server, two of them for every
// message the list is sent: that made a fill of 10,000 rows take seconds.
WNDPROC g_ListViewProc = nullptr;

// With no width: FitColumns gives both columns theirs.
void InsertColumn(HWND hList, int index, const WCHAR *text) {
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = 0;
    column.pszText = const_cast<WCHAR *>(text);
    column.iSubItem = index;
    ::SendMessageW(hList, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

int ColumnWidth(HWND hList, int index) {
    return static_cast<int>(::SendMessageW(hList, LVM_GETCOLUMNWIDTH, index, 0));
}

void SetColumnWidth(HWND hList, int index, int width) {
    if (ColumnWidth(hList, index) != width)
        ::SendMessageW(hList, LVM_SETCOLUMNWIDTH, index, MAKELPARAM(width, 0));
}

// Windows 10 1607 and later know a DPI per window; Windows 7 has one for the
// session, which the DC tells.
typedef UINT(WINAPI *GetDpiForWindowFunc)(HWND);

// Looked up on each call, not kept in a local static: the guard of a local
// static's first use runs through the posix-thread runtime linked into the
// image, which in a 64-bit image keeps a thread handle and an event for the
// calling thread past the module's unload.
GetDpiForWindowFunc DpiForWindowFunc() {
    return reinterpret_cast<GetDpiForWindowFunc>(reinterpret_cast<void *>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
}

int DcDpi(HWND hwnd) {
    const HDC hdc = ::GetDC(hwnd);
    if (hdc == nullptr) return 96;
    const int dpi = ::GetDeviceCaps(hdc, LOGPIXELSX);
    ::ReleaseDC(hwnd, hdc);
    return dpi > 0 ? dpi : 96;
}

// 100 pixels scaled, or the longest time's text with the list's margins
// around it where that is wider.
int TimeColumnWidth(HWND hList, int dpi) {
    const int text = static_cast<int>(
        ::SendMessageW(hList, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(kLongestTimeText)));
    const int needed = text + ::MulDiv(kTextMarginsAt96, dpi, 96);
    return std::max(::MulDiv(kTimeColumnWidthAt96, dpi, 96), needed);
}

}  // namespace

void CChapterListView::Attach(HWND hDlg) {
    m_hList = ::GetDlgItem(hDlg, m_ListId);
    m_hSetButton = m_SetButtonId != 0 ? ::GetDlgItem(hDlg, m_SetButtonId) : nullptr;
    if (m_hList == nullptr) return;
    if (DpiForWindowFunc() == nullptr) m_SystemDpi = DcDpi(m_hList);
    ::SetWindowLongPtrW(m_hList, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const WNDPROC previous = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        m_hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CChapterListView::ListProc)));
    if (previous != &CChapterListView::ListProc) g_ListViewProc = previous;
}

void CChapterListView::Detach() {
    if (m_hList != nullptr) Unhook(m_hList);
    m_hList = nullptr;
    m_hSetButton = nullptr;
}

void CChapterListView::Unhook(HWND hList) {
    if (g_ListViewProc != nullptr && reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(
                                         hList, GWLP_WNDPROC)) == &CChapterListView::ListProc)
        ::SetWindowLongPtrW(hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_ListViewProc));
    ::SetWindowLongPtrW(hList, GWLP_USERDATA, 0);
}

// The list's own handling first: after it the list has its new size and
// scroll bars.
LRESULT CALLBACK CChapterListView::ListProc(HWND hList, UINT msg, WPARAM wParam, LPARAM lParam) {
    CChapterListView *pView =
        reinterpret_cast<CChapterListView *>(::GetWindowLongPtrW(hList, GWLP_USERDATA));
    const LRESULT result = g_ListViewProc != nullptr
                               ? ::CallWindowProcW(g_ListViewProc, hList, msg, wParam, lParam)
                               : ::DefWindowProcW(hList, msg, wParam, lParam);
    if (pView == nullptr) return result;
    // A hidden list is fitted when it is shown: a count that changes while
    // it is hidden brings or takes its scroll bars in several resizes.
    if ((msg == WM_SIZE && ::IsWindowVisible(hList)) || msg == kDpiChangedAfterParent)
        pView->FitColumns();
    else if (msg == WM_NCDESTROY)
        Unhook(hList);
    return result;
}

int CChapterListView::Dpi() const {
    const GetDpiForWindowFunc func = DpiForWindowFunc();
    const int dpi = func != nullptr ? static_cast<int>(func(m_hList)) : m_SystemDpi;
    return dpi > 0 ? dpi : 96;
}

void CChapterListView::InitListColumns() {
    if (m_hList == nullptr) return;
    InsertColumn(m_hList, 0, L"Time");
    InsertColumn(m_hList, 1, L"Title");
    const LRESULT exStyle = ::SendMessageW(m_hList, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    ::SendMessageW(m_hList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, exStyle | LVS_EX_FULLROWSELECT);
    FitColumns();
}

// A new width of the title column can take the horizontal scroll bar away,
// which can take the vertical one away and widen the client area: the fit
// repeats until the client width stays. A fit that the list's own resizes
// start inside this one is left to this one.
void CChapterListView::FitColumns() {
    if (m_hList == nullptr || m_fFitting) return;
    m_fFitting = true;
    const int timeWidth = TimeColumnWidth(m_hList, Dpi());
    for (int round = 0; round < 4; ++round) {
        RECT client = {};
        ::GetClientRect(m_hList, &client);
        const int titleWidth = std::max(0, static_cast<int>(client.right) - timeWidth);
        if (ColumnWidth(m_hList, 0) == timeWidth && ColumnWidth(m_hList, 1) == titleWidth) break;
        SetColumnWidth(m_hList, 0, timeWidth);
        SetColumnWidth(m_hList, 1, titleWidth);
    }
    m_fFitting = false;
}

namespace {
// At namespace scope, not a guarded local: the guard goes through the
// thread runtime linked into the image, which then keeps a thread and an
// event after the plug-in is unloaded.
const CChapterData kNoChapters;
}  // namespace

const CChapterData &CChapterListView::Chapters() const {
    return m_Edited ? *m_Edited : FilledChapters();
}

const CChapterData &CChapterListView::FilledChapters() const {
    return m_Filled ? *m_Filled : kNoChapters;
}

CChapterData &CChapterListView::Editable() {
    if (!m_Edited)
        m_Edited = m_Filled ? m_Filled->Copy() : std::unique_ptr<CChapterData>(new CChapterData);
    return *m_Edited;
}

void CChapterListView::SetCount() {
    ::SendMessageW(m_hList, LVM_SETITEMCOUNT, static_cast<WPARAM>(Chapters().GetCount()), 0);
    m_Shading.Invalidate(nullptr);
}

int CChapterListView::FocusedItem() const {
    return static_cast<int>(
        ::SendMessageW(m_hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

// The list is single-selection: selecting a row takes the selection from
// the one that had it. The selection is taken away from that one row, not
// from row -1 (every row): Wine's virtual list sets the state of each of its
// rows in turn for that.
void CChapterListView::MoveMarks(int selected, int focused) {
    const int wasSelected = GetSelectedItem();
    if (selected != wasSelected) {
        if (selected >= 0)
            SetState(m_hList, selected, LVIS_SELECTED, LVIS_SELECTED);
        else
            SetState(m_hList, wasSelected, 0, LVIS_SELECTED);
    }
    if (focused != FocusedItem()) {
        if (focused >= 0)
            SetState(m_hList, focused, LVIS_FOCUSED, LVIS_FOCUSED);
        else
            SetState(m_hList, FocusedItem(), 0, LVIS_FOCUSED);
    }
}

void CChapterListView::InsertItem(std::unique_ptr<CChapterInfo> chapter, int index) {
    if (m_hList == nullptr || !chapter) return;
    const int count = static_cast<int>(Chapters().GetCount());
    if (index < 0 || index > count) return;
    const int selected = GetSelectedItem(), focused = FocusedItem();
    Editable().InsertAt(index, *chapter);
    SetCount();
    MoveMarks(selected >= index ? selected + 1 : selected,
              focused >= index ? focused + 1 : focused);
    FitColumns();
}

bool CChapterListView::GetItemChapter(int index, CChapterInfo &info) const {
    return m_hList != nullptr && Chapters().GetAt(index, info);
}

void CChapterListView::ClearList() {
    if (m_hList == nullptr) return;
    FillList(nullptr);
}

// The marks go first, so that the new chapters come in with no row
// selected: the select that follows is a change the dialog hears of, also
// where row 0 was selected before. An empty list has none, and a count
// going down takes those of the rows beyond it away; asking for them costs,
// as Wine's virtual list finds the focused row by asking every row in turn.
// One change of the count: each costs Wine a new layout of the list and its
// scroll bars.
void CChapterListView::FillList(std::shared_ptr<const CChapterData> chapters) {
    if (m_hList == nullptr) return;
    if (chapters && chapters->GetCount() > 0 && GetItemCount() > 0) MoveMarks(-1, -1);
    m_Edited.reset();
    m_Filled = std::move(chapters);
    SetCount();
    if (Chapters().GetCount() > 0) SelectItem(0);
    FitColumns();
    UpdateSetButton();
}

namespace {

// The row of the chapter at this time and position nearest to the row it
// had; -1 when none is.
int FindAgain(const CChapterData &chapters, DWORD time, ULONGLONG position, int was) {
    const int count = static_cast<int>(chapters.GetCount());
    int found = -1;
    for (int i = 0; i < count; ++i) {
        if (chapters.TimeAt(i) != time || chapters.PositionAt(i) != position) continue;
        if (found < 0 || std::abs(i - was) < std::abs(found - was)) found = i;
    }
    return found;
}

}  // namespace

void CChapterListView::RefillList(std::shared_ptr<const CChapterData> chapters) {
    if (m_hList == nullptr) return;
    const int selected = GetSelectedItem(), top = TopItem();
    const int perPage = static_cast<int>(::SendMessageW(m_hList, LVM_GETCOUNTPERPAGE, 0, 0));
    if (selected < 0 || !chapters) {
        FillList(std::move(chapters));
        if (top > 0) ScrollTo(top);
        return;
    }
    const DWORD time = Chapters().TimeAt(selected);
    const ULONGLONG position = Chapters().PositionAt(selected);
    const int again = FindAgain(*chapters, time, position, selected);
    const int count = static_cast<int>(chapters->GetCount());
    FillList(std::move(chapters));
    if (again < 0 && count > 0) {
        // The chapter is gone: the one that took its row, so that the keys
        // go on from where the user was, in the view as it was.
        MoveMarks(std::min(selected, count - 1), std::min(selected, count - 1));
        ScrollTo(top);
        UpdateSetButton();
        return;
    }
    if (again < 0) return;
    MoveMarks(again, again);
    // A chapter that was in sight stays on its line; one that was not
    // leaves the view where it was.
    const bool inSight = selected >= top && selected < top + perPage;
    ScrollTo(inSight ? std::max(0, top + again - selected) : top);
    UpdateSetButton();
}

int CChapterListView::TopItem() const {
    return static_cast<int>(::SendMessageW(m_hList, LVM_GETTOPINDEX, 0, 0));
}

// A report list scrolls by pixels: rows times the height of one.
void CChapterListView::ScrollTo(int top) {
    if (Chapters().GetCount() == 0) return;
    RECT row = {};
    row.left = LVIR_BOUNDS;
    if (!::SendMessageW(m_hList, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row))) return;
    const int height = row.bottom - row.top;
    const int rows = top - TopItem();
    if (height > 0 && rows != 0) ::SendMessageW(m_hList, LVM_SCROLL, 0, rows * height);
}

void CChapterListView::UpdateSetButton() {
    if (m_hSetButton == nullptr) return;
    ::EnableWindow(m_hSetButton, GetItemCount() > 0 && GetSelectedItem() >= 0);
}

int CChapterListView::GetItemCount() const { return m_hList != nullptr ? CountOf(m_hList) : 0; }

int CChapterListView::GetSelectedItem() const {
    if (m_hList == nullptr) return -1;
    return static_cast<int>(
        ::SendMessageW(m_hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void CChapterListView::SelectItem(int index) {
    if (m_hList == nullptr) return;
    SetState(m_hList, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CChapterListView::SetItemTitle(int index, const std::wstring &title) {
    if (m_hList == nullptr || index < 0 || index >= static_cast<int>(Chapters().GetCount())) return;
    Editable().SetTitleAt(index, title);
    ::SendMessageW(m_hList, LVM_REDRAWITEMS, index, index);
    m_Shading.Invalidate(m_hList);
}

// As an ordinary list does: the deleted row's selection and focus go, and
// those of the rows after it move up with them.
void CChapterListView::DeleteItem(int index) {
    if (m_hList == nullptr || index < 0 || index >= static_cast<int>(Chapters().GetCount())) return;
    const int selected = GetSelectedItem(), focused = FocusedItem();
    auto after = [index](int mark) { return mark == index ? -1 : mark > index ? mark - 1 : mark; };
    // Before the count changes, so that the list drops nothing itself.
    if (selected == index) MoveMarks(-1, focused);
    if (focused == index) MoveMarks(GetSelectedItem(), -1);
    Editable().RemoveAt(index);
    SetCount();
    MoveMarks(after(selected), after(focused));
    FitColumns();
}

void CChapterListView::CopyChapters(CChapterData &data) const {
    if (m_hList == nullptr) return;
    const int count = static_cast<int>(Chapters().GetCount());
    for (int i = 0; i < count; ++i) {
        CChapterInfo info;
        Chapters().GetAt(i, info);
        data.Add(std::move(info));
    }
}

int CChapterListView::FindFirstBeyond(ULONGLONG position) const {
    if (m_hList == nullptr) return 0;
    const int count = static_cast<int>(Chapters().GetCount());
    for (int i = 0; i < count; ++i)
        if (Chapters().PositionAt(i) > position) return i;
    return count;
}

size_t CChapterListView::AddChapters(const std::vector<CChapterInfo> &chapters) {
    if (m_hList == nullptr) return 0;
    // The first of them went after every chapter at its position that was
    // there before, and before those of the list after it.
    int first = -1;
    const size_t added = AddImported(Editable(), chapters, &first);
    if (added == 0) return 0;
    MoveMarks(-1, -1);
    SetCount();
    SelectItem(first);
    ::SendMessageW(m_hList, LVM_ENSUREVISIBLE, first, FALSE);
    FitColumns();
    UpdateSetButton();
    return added;
}

bool CChapterListView::OnNotify(const NMHDR *pHeader, LRESULT &result) const {
    if (m_hList == nullptr || pHeader == nullptr || pHeader->hwndFrom != m_hList) return false;
    switch (pHeader->code) {
    case LVN_GETDISPINFOW:
        GetDispInfo(*reinterpret_cast<NMLVDISPINFOW *>(const_cast<NMHDR *>(pHeader)));
        result = 0;
        return true;
    case LVN_ODFINDITEMW:
        result = FindItem(*reinterpret_cast<const NMLVFINDITEMW *>(pHeader));
        return true;
    case NM_CUSTOMDRAW:
        result = m_Shading.OnCustomDraw(
            *reinterpret_cast<NMLVCUSTOMDRAW *>(const_cast<NMHDR *>(pHeader)), Chapters());
        return true;
    }
    return false;
}

void CChapterListView::GetDispInfo(NMLVDISPINFOW &info) const {
    LVITEMW &item = info.item;
    if (!(item.mask & LVIF_TEXT) || item.iItem < 0 ||
        item.iItem >= static_cast<int>(Chapters().GetCount()))
        return;
    if (item.iSubItem == 0) {
        WCHAR time[kTimeTextUnits];
        const WCHAR *text = FormatTime(Chapters().TimeAt(item.iItem), time);
        CopyText(text, ::lstrlenW(text), item.pszText, item.cchTextMax);
    } else if (item.iSubItem == 1) {
        size_t length = 0;
        const wchar_t *title = Chapters().TitleAt(item.iItem, length);
        CopyText(title, length, item.pszText, item.cchTextMax);
    } else {
        CopyText(L"", 0, item.pszText, item.cchTextMax);
    }
}

// What an ordinary list finds for the keys typed: the next row from iStart
// whose time text starts with them, wrapping round; -1 for none.
int CChapterListView::FindItem(const NMLVFINDITEMW &find) const {
    const LVFINDINFOW &what = find.lvfi;
    const int count = static_cast<int>(Chapters().GetCount());
    if (!(what.flags & (LVFI_STRING | LVFI_PARTIAL)) || what.psz == nullptr || count == 0)
        return -1;
    const bool partial = (what.flags & LVFI_PARTIAL) != 0;
    const int start = find.iStart >= 0 && find.iStart < count ? find.iStart : 0;
    const int rounds = (what.flags & LVFI_WRAP) ? count : count - start;
    for (int step = 0; step < rounds; ++step) {
        const int index = (start + step) % count;
        WCHAR time[kTimeTextUnits];
        const WCHAR *text = FormatTime(Chapters().TimeAt(index), time);
        if (partial ? StartsWith(text, what.psz) : ::lstrcmpW(text, what.psz) == 0) return index;
    }
    return -1;
}
