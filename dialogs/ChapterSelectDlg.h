// The modeless, resizable dialog that lists the chapters of the file being
// played and jumps to the one double-clicked.
#pragma once

#include <windows.h>

#include "dialogs/ChapterDialog.h"

class CChapterSelectDlg : public CChapterDialog {
public:
    CChapterSelectDlg();

    // The client rectangles of the dialog and of the list at initialisation.
    RECT m_rcDialog;
    RECT m_rcList;

    static CDialogOwner *s_pOwner;

private:
    BOOL OnInitDialog() override;
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    INT_PTR OnNotify(const NMHDR *pHeader);
    void OnSize(int clientWidth, int clientHeight);
};
