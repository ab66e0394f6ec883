// The report-style chapter list that both dialogs show. Each item has a heap
// copy of its chapter, which its item data points at; the copy lives as long
// as the item and no longer.
//
// The list control and the button that follows the selection are looked up
// once, when the dialog binds the view to its window: under Wine each
// GetDlgItem is a round trip to the server, which per item would cost more
// than the list view itself.
//
// The time column is 100 pixels at 96 DPI, scaled with the DPI of the list's
// window and widened where the longest time would not fit; the title column
// takes the rest of the list's client width. The columns are fitted again
// whenever the list's size changes (a resize of its dialog, a scroll bar that
// comes or goes, a change of DPI) and after fills, inserts and deletes.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "chapter/ChapterData.h"
#include "chapter/ChapterTime.h"

class CChapterListView {
public:
    // The list is control listId of the dialog; setButtonId is the button
    // that follows the selection, or 0 when the dialog has none.
    CChapterListView(int listId, int setButtonId)
        : m_ListId(listId),
          m_SetButtonId(setButtonId),
          m_hList(nullptr),
          m_hSetButton(nullptr),
          m_SystemDpi(96),
          m_fFitting(false) {}
    virtual ~CChapterListView() {}
    CChapterListView(const CChapterListView &) = delete;
    CChapterListView &operator=(const CChapterListView &) = delete;

    // Finds the controls in the dialog window; until then, and after
    // Detach, every operation does nothing.
    void Attach(HWND hDlg);
    void Detach();

    void InitListColumns();
    // Sets the widths of both columns for the list's DPI and client width.
    void FitColumns();
    // The item takes the chapter over, also when it cannot be inserted.
    void InsertItem(std::unique_ptr<CChapterInfo> chapter, int index);
    bool GetItemChapter(int index, CChapterInfo *&pInfo) const;
    void ClearList();
    void FillList(const CChapterData *pData);
    void UpdateSetButton();

    HWND GetList() const { return m_hList; }
    int GetItemCount() const;
    // -1 when nothing is selected.
    int GetSelectedItem() const;
    // Selects and focuses the item.
    void SelectItem(int index);
    void SetItemTitle(int index, const std::wstring &title);
    // Frees the item's chapter and removes the item.
    void DeleteItem(int index);
    // Appends a copy of each item's chapter, in list order.
    void CopyChapters(CChapterData &data) const;
    // The first item whose chapter lies strictly beyond position (comparing
    // unsigned 64-bit positions); the item count when there is none.
    int FindFirstBeyond(ULONGLONG position) const;
    // An item's chapter lies at this time and position.
    bool Contains(DWORD time, ULONGLONG position) const;
    // Puts the chapters among the items where 追加 puts one, leaving out
    // those whose time and position are listed already, and selects and
    // shows the first of them that went in. Returns how many went in.
    size_t AddChapters(const std::vector<CChapterInfo> &chapters);

    // True for the notification that this list is about to delete all its
    // items: the dialog answers it with TRUE, so that the list sends no
    // LVN_DELETEITEM per item (the chapters are freed here, not on those).
    bool IsDeleteAllNotice(const NMHDR *pHeader) const;

private:
    static LRESULT CALLBACK ListProc(HWND hList, UINT msg, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR refData);
    // Inserts without fitting the columns: for a fill, which fits once.
    void InsertChapter(std::unique_ptr<CChapterInfo> chapter, int index);
    int Dpi() const;
    void DeleteAllItems();
    // Room for one more chapter, taken before its item exists.
    void MakeRoomForOne();
    void FreeChapter(const CChapterInfo *pInfo);

    int m_ListId;
    int m_SetButtonId;
    HWND m_hList;
    HWND m_hSetButton;
    // The DPI of the list's display where the system knows no DPI per
    // window: one for the whole session.
    int m_SystemDpi;
    // A fit changes the columns, which can bring or take away the
    // horizontal scroll bar and so resize the list's client area again.
    bool m_fFitting;
    // The chapters of the items, in no particular order; each item's data
    // points at one of them. Kept here, so that a clear need not ask the
    // list for every item's data.
    std::vector<std::unique_ptr<CChapterInfo>> m_Chapters;
};
