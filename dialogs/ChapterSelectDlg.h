// The modeless, resizable dialog that lists the chapters of the file being
// played and jumps to the one double-clicked.
#pragma once

#include <windows.h>

#include "dialogs/ChapterDialog.h"

class CChapterSelectDlg : public CChapterDialog {
public:
    explicit CChapterSelectDlg(CDialogOwner *pOwner = nullptr);

    // At initialisation: the dialog's client rectangle, and the list's window
    // rectangle in the dialog's client coordinates.
    RECT m_rcDialog;
    RECT m_rcList;

private:
    BOOL OnInitDialog() override;
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    INT_PTR OnNotify(const NMHDR *pHeader);
    void OnSize(int clientWidth, int clientHeight);
};
