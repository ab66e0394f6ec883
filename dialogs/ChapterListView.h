// The report-style chapter list that both dialogs show. Each item owns a heap
// copy of its chapter through its item data.
//
// Every operation looks its control up in the dialog once: under Wine each
// GetDlgItem is a round trip to the server, which per item would cost more
// than the list view itself.
#pragma once

#include <windows.h>

#include <string>

#include "chapter/ChapterData.h"
#include "win/Resource.h"

// "hh:mm:ss.mmm" and a line feed; the hours neither wrap nor stop at two digits.
void FormatTime(DWORD ms, std::wstring &text);

class CChapterListView {
public:
    // The list is control listId of the dialog window that dlg owns;
    // setButtonId is the button that follows the selection, or 0 when the
    // dialog has none.
    CChapterListView(const win::unique_window &dlg, int listId, int setButtonId)
        : m_Dlg(dlg), m_ListId(listId), m_SetButtonId(setButtonId) {}
    virtual ~CChapterListView() {}
    CChapterListView(const CChapterListView &) = delete;
    CChapterListView &operator=(const CChapterListView &) = delete;

    void InitListColumns();
    // The item takes pInfo over, also when it cannot be inserted.
    void InsertItem(CChapterInfo *pInfo, int index);
    bool GetItemChapter(int index, CChapterInfo *&pInfo) const;
    void ClearList();
    void FillList(const CChapterData *pData);
    void UpdateSetButton();

    HWND GetList() const;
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

private:
    static bool ChapterOf(HWND hList, int index, CChapterInfo *&pInfo);
    static int CountOf(HWND hList);
    static int SelectedOf(HWND hList);
    static void InsertInto(HWND hList, CChapterInfo *pInfo, int index);
    static void SetTitleOf(HWND hList, int index, const std::wstring &title);
    static void DeleteAllOf(HWND hList);

    const win::unique_window &m_Dlg;
    int m_ListId;
    int m_SetButtonId;
};
