#include "dialogs/ChapterSelectDlg.h"

#include <commctrl.h>

#include "res/resource.h"

CChapterSelectDlg::CChapterSelectDlg(CDialogOwner *pOwner)
    : CChapterDialog(IDD_CHAPTER_SELECT, pOwner, IDC_SELECT_LIST, 0),
      m_rcDialog(),
      m_rcList() {}

BOOL CChapterSelectDlg::OnInitDialog() {
    ::GetClientRect(m_hDlg.get(), &m_rcDialog);
    ::GetWindowRect(m_ListView.GetList(), &m_rcList);
    ::MapWindowPoints(nullptr, m_hDlg.get(), reinterpret_cast<POINT *>(&m_rcList), 2);
    return FALSE;  // no focus for a hidden window
}

INT_PTR CChapterSelectDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIZE:
        if (wParam != SIZE_RESTORED && wParam != SIZE_MAXIMIZED) return FALSE;
        OnSize(LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_NOTIFY:
        return OnNotify(reinterpret_cast<const NMHDR *>(lParam));
    case WM_COMMAND:
        // No buttons: 1 and 2 are Enter, Escape and the close box.
        if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
        Hide();
        return TRUE;
    }
    return FALSE;
}

INT_PTR CChapterSelectDlg::OnNotify(const NMHDR *pHeader) {
    if (pHeader == nullptr || pHeader->idFrom != IDC_SELECT_LIST || pHeader->code != NM_DBLCLK)
        return FALSE;
    JumpToSelected();
    return TRUE;
}

// Each resize starts again from the rectangles recorded at initialisation:
// the list's window size follows the change of the client size since then,
// so the list keeps its border. The list fits its columns to its new size.
void CChapterSelectDlg::OnSize(int clientWidth, int clientHeight) {
    const HWND hList = m_ListView.GetList();
    if (hList == nullptr) return;
    int width =
        (m_rcList.right - m_rcList.left) + clientWidth - (m_rcDialog.right - m_rcDialog.left);
    int height =
        (m_rcList.bottom - m_rcList.top) + clientHeight - (m_rcDialog.bottom - m_rcDialog.top);
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    ::SetWindowPos(hList, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
