// The modeless, resizable dialog that lists the chapters of the file being
// played and jumps to the one double-clicked.
#pragma once

#include <windows.h>

#include <string>

#include "dialogs/ChapterListView.h"
#include "win/Resource.h"

class CTavrelChapter;

class CChapterSelectDlg {
public:
    CChapterSelectDlg();
    virtual ~CChapterSelectDlg();
    CChapterSelectDlg(const CChapterSelectDlg &) = delete;
    CChapterSelectDlg &operator=(const CChapterSelectDlg &) = delete;

    void Show();
    void Hide();
    static INT_PTR CALLBACK SelectDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND GetHandle() const { return m_hDlg.get(); }
    void DestroyWindow() { m_hDlg.reset(); }

    // Called by the dialog procedure with the object bound; hDlg is m_hDlg.
    BOOL OnInitDialog(HWND hDlg);
    void OnDestroy();
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    void OnSize(UINT sizeType, int clientWidth, int clientHeight);
    void OnDoubleClick();

    win::unique_window m_hDlg;
    std::wstring m_FilePath;
    RECT m_rcDialog;
    RECT m_rcList;
    CChapterListView m_ListView;

    static CTavrelChapter *s_pOwner;

private:
    INT_PTR OnNotify(const NMHDR *pHeader);
};
