#include "dialogs/ChapterSelectDlg.h"

#include <commctrl.h>

#include <memory>

#include "dialogs/ChapterDialog.h"
#include "dialogs/DialogProc.h"
#include "plugin/TavrelChapter.h"
#include "res/resource.h"

CTavrelChapter *CChapterSelectDlg::s_pOwner = nullptr;

CChapterSelectDlg::CChapterSelectDlg()
    : m_rcDialog(), m_rcList(), m_ListView(m_hDlg, IDC_SELECT_LIST, 0) {}

CChapterSelectDlg::~CChapterSelectDlg() { m_hDlg.reset(); }

INT_PTR CALLBACK CChapterSelectDlg::SelectDlgProc(HWND hDlg, UINT msg, WPARAM wParam,
                                                  LPARAM lParam) {
    return BoundDialogProc<CChapterSelectDlg>(hDlg, msg, wParam, lParam);
}

BOOL CChapterSelectDlg::OnInitDialog(HWND hDlg) {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
    m_ListView.InitListColumns();
    ::GetClientRect(hDlg, &m_rcDialog);
    ::GetClientRect(::GetDlgItem(hDlg, IDC_SELECT_LIST), &m_rcList);
    return TRUE;
}

void CChapterSelectDlg::OnDestroy() { m_ListView.ClearList(); }

INT_PTR CChapterSelectDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIZE:
        if (wParam != SIZE_RESTORED && wParam != SIZE_MAXIMIZED) return FALSE;
        OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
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
    OnDoubleClick();
    return TRUE;
}

void CChapterSelectDlg::Show() { chapter_dialog::Show(m_hDlg, m_ListView, m_FilePath); }

void CChapterSelectDlg::Hide() { chapter_dialog::Hide(m_hDlg, m_ListView); }

// Each resize starts again from the rectangles recorded at initialisation:
// the list's size follows the change of the client size since then. The
// recorded list size is its client size, the one set is its window size.
void CChapterSelectDlg::OnSize(UINT, int clientWidth, int clientHeight) {
    const HWND hList = m_ListView.GetList();
    if (hList == nullptr) return;
    int width = (m_rcList.right - m_rcList.left) + clientWidth - (m_rcDialog.right - m_rcDialog.left);
    int height =
        (m_rcList.bottom - m_rcList.top) + clientHeight - (m_rcDialog.bottom - m_rcDialog.top);
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    ::SetWindowPos(hList, nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CChapterSelectDlg::OnDoubleClick() { chapter_dialog::JumpToSelected(m_ListView, s_pOwner); }
