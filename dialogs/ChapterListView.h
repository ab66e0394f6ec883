// The report-style chapter list that both dialogs show. The list is a
// virtual one (LVS_OWNERDATA in the templates): the chapters live in one
// CChapterData held here, the list knows only their number, and it asks for
// the text of the rows it draws (LVN_GETDISPINFO, which the dialog passes to
// OnNotify). A fill or a clear costs one message whatever the number of
// chapters; no item holds anything of its own.
//
// The list control and the button that follows the selection are looked up
// once, when the dialog binds the view to its window: under Wine each
// GetDlgItem is a round trip to the server.
//
// The time column is 100 pixels at 96 DPI, scaled with the DPI of the list's
// window and widened where the longest time would not fit; the title column
// takes the rest of the list's client width. The columns are fitted again
// whenever the list's size changes (a resize of its dialog, a scroll bar that
// comes or goes, a change of DPI) and after fills, inserts and deletes.
//
// A virtual list keeps its selection and focus by index, and a change of the
// item count moves neither: inserts and deletes here move them as an ordinary
// list moves them with its items, so that the selected row stays on its
// chapter and the dialog hears of every change of the selected chapter.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "chapter/ChapterData.h"
#include "chapter/ChapterTime.h"
#include "dialogs/SkipShading.h"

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
    // Puts the chapter in as row index (0 to the count).
    void InsertItem(std::unique_ptr<CChapterInfo> chapter, int index);
    // A copy of row index's chapter; false for no such row.
    bool GetItemChapter(int index, CChapterInfo &info) const;
    void ClearList();
    // The list shows these chapters from now on, row 0 selected and
    // focused; null shows none. They are shared, never changed here: the
    // first change makes the list a copy of its own.
    void FillList(std::shared_ptr<const CChapterData> chapters);
    // FillList for a new version of the chapters shown: the chapter that was
    // selected (found again by its position and time) stays selected, on the
    // same line of the list where it can, and otherwise the list keeps its
    // scroll position; when that chapter is gone, the one that took its row
    // (or the last) is selected, in the view as it was.
    void RefillList(std::shared_ptr<const CChapterData> chapters);
    void UpdateSetButton();

    HWND GetList() const { return m_hList; }
    int GetItemCount() const;
    // -1 when nothing is selected.
    int GetSelectedItem() const;
    // Selects and focuses the item.
    void SelectItem(int index);
    void SetItemTitle(int index, const std::wstring &title);
    void DeleteItem(int index);
    // The chapters shown, in list order.
    const CChapterData &Chapters() const;
    // The chapters as the list was filled with them, before any change.
    const CChapterData &FilledChapters() const;
    // Appends a copy of each chapter, in list order.
    void CopyChapters(CChapterData &data) const;
    // The first item whose chapter lies strictly beyond position (comparing
    // unsigned 64-bit positions); the item count when there is none.
    int FindFirstBeyond(ULONGLONG position) const;
    // Puts the chapters among the items where 追加 puts one, leaving out
    // those at a time listed already (AddImported), and selects and
    // shows the first of them that went in. Returns how many went in.
    size_t AddChapters(const std::vector<CChapterInfo> &chapters);

    // A notification the dialog received; true when it was this list's and
    // answered here, with the dialog's answer in result.
    bool OnNotify(const NMHDR *pHeader, LRESULT &result) const;

    // The rows of chapters that rule skips are drawn grey.
    void SetSkipRule(const CSkipRule *pRule) { m_Shading.SetRule(pRule); }
    void SkipRuleChanged() { m_Shading.Invalidate(m_hList); }
    bool IsRowGrey(int index) const { return m_Shading.IsGrey(Chapters(), index); }

private:
    static LRESULT CALLBACK ListProc(HWND hList, UINT msg, WPARAM wParam, LPARAM lParam);
    // Gives the list its own window procedure back.
    static void Unhook(HWND hList);
    int Dpi() const;
    int FocusedItem() const;
    // Tells the list the number of chapters; the rows are drawn anew.
    void SetCount();
    // Puts selection and focus on these rows (-1: none) where they are not.
    void MoveMarks(int selected, int focused);
    void GetDispInfo(NMLVDISPINFOW &info) const;
    // The incremental search of the keyboard, over the time texts.
    int FindItem(const NMLVFINDITEMW &find) const;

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
    // Room for a chapter to go in: the list of chapters, made if none.
    CChapterData &Editable();

    int TopItem() const;
    // Scrolls the list so that row top is the first shown.
    void ScrollTo(int top);

    // The chapters the list was filled with, shared with the commands and
    // the other dialog while they show the same version of the file; null
    // when there are none, so that an empty list holds no memory.
    std::shared_ptr<const CChapterData> m_Filled;
    // The rows' chapters once they were changed here (row i being chapter
    // i); until then null, and the rows are m_Filled's.
    std::unique_ptr<CChapterData> m_Edited;
    // Worked out as the list paints.
    mutable CSkipShading m_Shading;
};
