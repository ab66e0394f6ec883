#include "dialogs/ChapterSelectDlg.h"

#include <commctrl.h>

#include "dialogs/DialogProc.h"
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

INT_PTR CChapterSelectDlg::HandleMessage(UINT, WPARAM, LPARAM) { return FALSE; }

void CChapterSelectDlg::Show() {}
void CChapterSelectDlg::Hide() {}
void CChapterSelectDlg::OnSize(UINT, int, int) {}
void CChapterSelectDlg::OnDoubleClick() {}
