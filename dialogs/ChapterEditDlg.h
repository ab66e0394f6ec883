// The modeless dialog in which the user adds, deletes, retitles and saves the
// chapters of the file being played, working on copies held by its list.
#pragma once

#include <windows.h>

#include <string>

#include "dialogs/ChapterListView.h"
#include "win/Resource.h"

class CTavrelChapter;

class CChapterEditDlg {
public:
    CChapterEditDlg();
    virtual ~CChapterEditDlg();
    CChapterEditDlg(const CChapterEditDlg &) = delete;
    CChapterEditDlg &operator=(const CChapterEditDlg &) = delete;

    void Show();
    void Hide();
    static INT_PTR CALLBACK EditDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND GetHandle() const { return m_hDlg.get(); }
    void DestroyWindow() { m_hDlg.reset(); }

    // Called by the dialog procedure with the object bound; hDlg is m_hDlg.
    BOOL OnInitDialog(HWND hDlg);
    void OnDestroy();
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    void OnSave();
    void OnAdd();
    void OnDelete();
    void OnSetTitle();
    void OnItemChanged();
    void OnDoubleClick();

    win::unique_window m_hDlg;
    std::wstring m_FilePath;
    CChapterListView m_ListView;

    static CTavrelChapter *s_pOwner;

private:
    INT_PTR OnNotify(const NMHDR *pHeader);
    INT_PTR OnCommand(int id);
};
