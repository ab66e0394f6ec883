#include "dialogs/ChapterEditDlg.h"

#include <commctrl.h>

#include "dialogs/DialogProc.h"
#include "res/resource.h"

CTavrelChapter *CChapterEditDlg::s_pOwner = nullptr;

CChapterEditDlg::CChapterEditDlg() : m_ListView(m_hDlg, IDC_CHAPTER_LIST, IDC_SET) {}

CChapterEditDlg::~CChapterEditDlg() { m_hDlg.reset(); }

INT_PTR CALLBACK CChapterEditDlg::EditDlgProc(HWND hDlg, UINT msg, WPARAM wParam,
                                              LPARAM lParam) {
    return BoundDialogProc<CChapterEditDlg>(hDlg, msg, wParam, lParam);
}

BOOL CChapterEditDlg::OnInitDialog(HWND) {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
    m_ListView.InitListColumns();
    return TRUE;
}

void CChapterEditDlg::OnDestroy() { m_ListView.ClearList(); }

INT_PTR CChapterEditDlg::HandleMessage(UINT, WPARAM, LPARAM) { return FALSE; }

void CChapterEditDlg::Show() {}
void CChapterEditDlg::Hide() {}
void CChapterEditDlg::OnSave() {}
void CChapterEditDlg::OnAdd() {}
void CChapterEditDlg::OnDelete() {}
void CChapterEditDlg::OnSetTitle() {}
void CChapterEditDlg::OnItemChanged() {}
void CChapterEditDlg::OnDoubleClick() {}
