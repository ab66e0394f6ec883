#include "dialogs/ChapterListView.h"

#include <commctrl.h>

#include <memory>
#include <vector>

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

void InsertColumn(HWND hList, int index, const WCHAR *text) {
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = 100;
    column.pszText = const_cast<WCHAR *>(text);
    column.iSubItem = index;
    ::SendMessageW(hList, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

ULONGLONG PositionOf(const CChapterInfo &info) {
    return (static_cast<ULONGLONG>(info.m_PosHigh) << 32) | info.m_PosLow;
}

}  // namespace

void FormatTime(DWORD ms, std::wstring &text) {
    WCHAR buffer[64];
    ::wsprintfW(buffer, L"%02lu:%02lu:%02lu.%03lu\n", ms / 3600000UL, (ms / 60000UL) % 60UL,
                (ms / 1000UL) % 60UL, ms % 1000UL);
    text = buffer;
}

HWND CChapterListView::GetList() const {
    return m_Dlg ? ::GetDlgItem(m_Dlg.get(), m_ListId) : nullptr;
}

void CChapterListView::InitListColumns() {
    const HWND hList = GetList();
    if (hList == nullptr) return;
    InsertColumn(hList, 0, L"Time");
    InsertColumn(hList, 1, L"Title");
    const LRESULT exStyle = ::SendMessageW(hList, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    ::SendMessageW(hList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, exStyle | LVS_EX_FULLROWSELECT);
}

void CChapterListView::InsertItem(CChapterInfo *pInfo, int index) {
    std::unique_ptr<CChapterInfo> chapter(pInfo);
    const HWND hList = GetList();
    if (hList != nullptr) InsertInto(hList, chapter.release(), index);
}

void CChapterListView::InsertInto(HWND hList, CChapterInfo *pInfo, int index) {
    std::unique_ptr<CChapterInfo> chapter(pInfo);
    if (!chapter) return;
    std::wstring time;
    FormatTime(chapter->m_Time, time);

    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.iSubItem = 0;
    item.pszText = const_cast<WCHAR *>(time.c_str());
    item.lParam = reinterpret_cast<LPARAM>(chapter.get());
    if (::SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) < 0) return;
    CChapterInfo *pOwned = chapter.release();

    // The list has no sorting style, so the item sits at the index given.
    SetTitleOf(hList, index, pOwned->m_Text);
}

bool CChapterListView::GetItemChapter(int index, CChapterInfo *&pInfo) const {
    const HWND hList = GetList();
    return hList != nullptr && ChapterOf(hList, index, pInfo);
}

bool CChapterListView::ChapterOf(HWND hList, int index, CChapterInfo *&pInfo) {
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    item.iSubItem = 0;
    if (!::SendMessageW(hList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return false;
    if (item.lParam == 0) return false;
    pInfo = reinterpret_cast<CChapterInfo *>(item.lParam);
    return true;
}

// The chapters are freed after their items are gone: the list's own
// notifications while it deletes must not find an item pointing at a freed
// chapter.
void CChapterListView::DeleteAllOf(HWND hList) {
    const int count = CountOf(hList);
    std::vector<CChapterInfo *> chapters;
    chapters.reserve(count);
    for (int i = 0; i < count; ++i) {
        CChapterInfo *pInfo = nullptr;
        if (ChapterOf(hList, i, pInfo)) chapters.push_back(pInfo);
    }
    ::SendMessageW(hList, LVM_DELETEALLITEMS, 0, 0);
    for (CChapterInfo *pInfo : chapters) delete pInfo;
}

void CChapterListView::ClearList() {
    const HWND hList = GetList();
    if (hList == nullptr) return;
    {
        CRedrawOff redrawOff(hList);
        DeleteAllOf(hList);
    }
    UpdateSetButton();
}

void CChapterListView::FillList(const CChapterData *pData) {
    const HWND hList = GetList();
    if (hList == nullptr) return;
    {
        CRedrawOff redrawOff(hList);
        DeleteAllOf(hList);
        if (pData != nullptr) {
            const int count = static_cast<int>(pData->GetCount());
            for (int i = 0; i < count; ++i) {
                std::unique_ptr<CChapterInfo> chapter(new CChapterInfo);
                pData->GetAt(i, *chapter);
                InsertInto(hList, chapter.release(), i);
            }
            if (CountOf(hList) > 0) SelectItem(0);
        }
    }
    UpdateSetButton();
}

void CChapterListView::UpdateSetButton() {
    if (m_SetButtonId == 0 || !m_Dlg) return;
    const HWND hButton = ::GetDlgItem(m_Dlg.get(), m_SetButtonId);
    if (hButton == nullptr) return;
    ::EnableWindow(hButton, GetItemCount() > 0 && GetSelectedItem() >= 0);
}

int CChapterListView::GetItemCount() const {
    const HWND hList = GetList();
    return hList != nullptr ? CountOf(hList) : 0;
}

int CChapterListView::CountOf(HWND hList) {
    return static_cast<int>(::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
}

int CChapterListView::GetSelectedItem() const {
    const HWND hList = GetList();
    return hList != nullptr ? SelectedOf(hList) : -1;
}

int CChapterListView::SelectedOf(HWND hList) {
    return static_cast<int>(
        ::SendMessageW(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void CChapterListView::SelectItem(int index) {
    const HWND hList = GetList();
    if (hList == nullptr) return;
    LVITEMW item = {};
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(hList, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

void CChapterListView::SetItemTitle(int index, const std::wstring &title) {
    const HWND hList = GetList();
    if (hList != nullptr) SetTitleOf(hList, index, title);
}

void CChapterListView::SetTitleOf(HWND hList, int index, const std::wstring &title) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.iSubItem = 1;
    item.pszText = const_cast<WCHAR *>(title.c_str());
    ::SendMessageW(hList, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void CChapterListView::DeleteItem(int index) {
    const HWND hList = GetList();
    if (hList == nullptr) return;
    CChapterInfo *pInfo = nullptr;
    const bool hasChapter = ChapterOf(hList, index, pInfo);
    if (!::SendMessageW(hList, LVM_DELETEITEM, index, 0)) return;
    if (hasChapter) delete pInfo;
}

void CChapterListView::CopyChapters(CChapterData &data) const {
    const HWND hList = GetList();
    if (hList == nullptr) return;
    const int count = CountOf(hList);
    for (int i = 0; i < count; ++i) {
        CChapterInfo *pInfo = nullptr;
        if (ChapterOf(hList, i, pInfo)) data.Add(*pInfo);
    }
}

int CChapterListView::FindFirstBeyond(ULONGLONG position) const {
    const HWND hList = GetList();
    if (hList == nullptr) return 0;
    const int count = CountOf(hList);
    for (int i = 0; i < count; ++i) {
        CChapterInfo *pInfo = nullptr;
        if (ChapterOf(hList, i, pInfo) && PositionOf(*pInfo) > position) return i;
    }
    return count;
}
