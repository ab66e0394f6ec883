#include "dialogs/ChapterListView.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "import/ChapterImport.h"

namespace {

// Wine's list view re-lays itself out on every insert and delete unless
// redraw is off, which makes thousands of items take seconds. Turned back on
// on every way out, so a failed fill still leaves a list that paints.
class CRedrawOff {
public:
    explicit CRedrawOff(HWND hList) : m_hList(hList) {
        ::SendMessageW(m_hList, WM_SETREDRAW, FALSE, 0);
    }
    ~CRedrawOff() {
        ::SendMessageW(m_hList, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(m_hList, nullptr, TRUE);
    }
    CRedrawOff(const CRedrawOff &) = delete;
    CRedrawOff &operator=(const CRedrawOff &) = delete;

private:
    HWND m_hList;
};

int CountOf(HWND hList) { return static_cast<int>(::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0)); }

bool ChapterOf(HWND hList, int index, CChapterInfo *&pInfo) {
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    item.iSubItem = 0;
    if (!::SendMessageW(hList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return false;
    if (item.lParam == 0) return false;
    pInfo = reinterpret_cast<CChapterInfo *>(item.lParam);
    return true;
}

void SetTitleOf(HWND hList, int index, const std::wstring &title) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.iSubItem = 1;
    item.pszText = const_cast<WCHAR *>(title.c_str());
    ::SendMessageW(hList, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

const int kTimeColumnWidthAt96 = 100;
// LVM_GETSTRINGWIDTH gives the text alone; the list leaves this much room
// around an item's text (what LVSCW_AUTOSIZE adds), at 96 DPI.
const int kTextMarginsAt96 = 12;
// WM_DPICHANGED_AFTERPARENT, which the SDK declares only for Windows 10.
const UINT kDpiChangedAfterParent = 0x02E3;
const UINT_PTR kSubclassId = 1;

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
    ::SetWindowSubclass(m_hList, ListProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void CChapterListView::Detach() {
    if (m_hList != nullptr) ::RemoveWindowSubclass(m_hList, ListProc, kSubclassId);
    m_hList = nullptr;
    m_hSetButton = nullptr;
}

// The list's own handling first: after it the list has its new size and
// scroll bars.
LRESULT CALLBACK CChapterListView::ListProc(HWND hList, UINT msg, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR /*id*/, DWORD_PTR refData) {
    const LRESULT result = ::DefSubclassProc(hList, msg, wParam, lParam);
    if (msg == WM_SIZE || msg == kDpiChangedAfterParent)
        reinterpret_cast<CChapterListView *>(refData)->FitColumns();
    else if (msg == WM_NCDESTROY)
        ::RemoveWindowSubclass(hList, ListProc, kSubclassId);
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

void CChapterListView::InsertItem(std::unique_ptr<CChapterInfo> chapter, int index) {
    InsertChapter(std::move(chapter), index);
    FitColumns();
}

void CChapterListView::InsertChapter(std::unique_ptr<CChapterInfo> chapter, int index) {
    if (m_hList == nullptr || !chapter) return;
    MakeRoomForOne();
    WCHAR time[kTimeTextUnits];

    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.iSubItem = 0;
    item.pszText = const_cast<WCHAR *>(FormatTime(chapter->m_Time, time));
    item.lParam = reinterpret_cast<LPARAM>(chapter.get());
    if (::SendMessageW(m_hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) < 0) return;
    // From here the chapter lives as long as its item; the room is there.
    const CChapterInfo *pOwned = chapter.get();
    m_Chapters.push_back(std::move(chapter));

    // The list has no sorting style, so the item sits at the index given.
    SetTitleOf(m_hList, index, pOwned->m_Text);
}

bool CChapterListView::GetItemChapter(int index, CChapterInfo *&pInfo) const {
    return m_hList != nullptr && ChapterOf(m_hList, index, pInfo);
}

void CChapterListView::MakeRoomForOne() {
    if (m_Chapters.size() < m_Chapters.capacity()) return;
    m_Chapters.reserve(std::max<size_t>(16, m_Chapters.size() * 2));
}

void CChapterListView::FreeChapter(const CChapterInfo *pInfo) {
    const auto owner =
        std::find_if(m_Chapters.begin(), m_Chapters.end(),
                     [pInfo](const std::unique_ptr<CChapterInfo> &p) { return p.get() == pInfo; });
    if (owner == m_Chapters.end()) return;
    std::swap(*owner, m_Chapters.back());
    m_Chapters.pop_back();
}

// The chapters are freed after their items are gone: nothing the list sends
// while it deletes may find an item pointing at a freed chapter. An empty
// list holds no memory of its own.
void CChapterListView::DeleteAllItems() {
    ::SendMessageW(m_hList, LVM_DELETEALLITEMS, 0, 0);
    std::vector<std::unique_ptr<CChapterInfo>>().swap(m_Chapters);
}

bool CChapterListView::IsDeleteAllNotice(const NMHDR *pHeader) const {
    return m_hList != nullptr && pHeader != nullptr && pHeader->hwndFrom == m_hList &&
           pHeader->code == LVN_DELETEALLITEMS;
}

void CChapterListView::ClearList() {
    if (m_hList == nullptr) return;
    {
        CRedrawOff redrawOff(m_hList);
        DeleteAllItems();
    }
    FitColumns();
    UpdateSetButton();
}

void CChapterListView::FillList(const CChapterData *pData) {
    if (m_hList == nullptr) return;
    {
        CRedrawOff redrawOff(m_hList);
        DeleteAllItems();
        if (pData != nullptr) {
            const int count = static_cast<int>(pData->GetCount());
            m_Chapters.reserve(count);
            for (int i = 0; i < count; ++i) {
                std::unique_ptr<CChapterInfo> chapter(new CChapterInfo);
                pData->GetAt(i, *chapter);
                InsertChapter(std::move(chapter), i);
            }
            if (CountOf(m_hList) > 0) SelectItem(0);
        }
    }
    FitColumns();
    UpdateSetButton();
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
    LVITEMW item = {};
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(m_hList, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

void CChapterListView::SetItemTitle(int index, const std::wstring &title) {
    if (m_hList != nullptr) SetTitleOf(m_hList, index, title);
}

void CChapterListView::DeleteItem(int index) {
    if (m_hList == nullptr) return;
    CChapterInfo *pInfo = nullptr;
    ChapterOf(m_hList, index, pInfo);
    if (!::SendMessageW(m_hList, LVM_DELETEITEM, index, 0)) return;
    // The item is gone; its chapter goes with it.
    FreeChapter(pInfo);
    FitColumns();
}

void CChapterListView::CopyChapters(CChapterData &data) const {
    if (m_hList == nullptr) return;
    const int count = CountOf(m_hList);
    for (int i = 0; i < count; ++i) {
        CChapterInfo *pInfo = nullptr;
        if (ChapterOf(m_hList, i, pInfo)) data.Add(*pInfo);
    }
}

int CChapterListView::FindFirstBeyond(ULONGLONG position) const {
    if (m_hList == nullptr) return 0;
    const int count = CountOf(m_hList);
    for (int i = 0; i < count; ++i) {
        CChapterInfo *pInfo = nullptr;
        if (ChapterOf(m_hList, i, pInfo) && PositionOf(*pInfo) > position) return i;
    }
    return count;
}

bool CChapterListView::Contains(DWORD time, ULONGLONG position) const {
    return std::any_of(m_Chapters.begin(), m_Chapters.end(),
                       [&](const std::unique_ptr<CChapterInfo> &c) {
                           return c->m_Time == time && PositionOf(*c) == position;
                       });
}

size_t CChapterListView::AddChapters(const std::vector<CChapterInfo> &chapters) {
    if (m_hList == nullptr) return 0;
    CChapterData merged;
    CopyChapters(merged);
    const std::vector<CChapterInfo> fresh = AddImported(merged, chapters);
    if (fresh.empty()) return 0;
    // The first of them goes after every chapter at its position that was
    // there before, and before those of the list after it.
    int first = 0;
    CChapterInfo listed;
    while (merged.GetAt(first, listed) &&
           !(listed.m_Time == fresh[0].m_Time && PositionOf(listed) == PositionOf(fresh[0]) &&
             listed.m_Text == fresh[0].m_Text))
        ++first;
    // One fill: thousands of single inserts cost seconds under Wine.
    FillList(&merged);
    SelectItem(first);
    ::SendMessageW(m_hList, LVM_ENSUREVISIBLE, first, FALSE);
    UpdateSetButton();
    return fresh.size();
}
