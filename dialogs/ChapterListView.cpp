#include "dialogs/ChapterListView.h"

#include <commctrl.h>

void FormatTime(DWORD, std::wstring &text) { text.clear(); }

HWND CChapterListView::GetList() const {
    return m_Dlg ? ::GetDlgItem(m_Dlg.get(), m_ListId) : nullptr;
}

void CChapterListView::InitListColumns() {}

void CChapterListView::InsertItem(CChapterInfo *pInfo, int) { delete pInfo; }

bool CChapterListView::GetItemChapter(int, CChapterInfo *&) const { return false; }

void CChapterListView::ClearList() {}

void CChapterListView::FillList(const CChapterData *) {}

void CChapterListView::UpdateSetButton() {}

int CChapterListView::GetItemCount() const { return 0; }

int CChapterListView::GetSelectedItem() const { return -1; }

void CChapterListView::SelectItem(int) {}
