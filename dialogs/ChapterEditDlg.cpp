#include "dialogs/ChapterEditDlg.h"

#include <commctrl.h>
#include <shellapi.h>

#include <memory>

#include "chapter/ChapterFile.h"
#include "dialogs/Messages.h"
#include "res/resource.h"
#include "win/ModuleHold.h"

namespace {

const WCHAR kCaption[] = L"チャプターの編集";
// The progress bar follows the worker this often, on a timer named after it.
const UINT_PTR kProgressTimer = IDC_IMPORT_PROGRESS;
const UINT kProgressPeriodMs = 100;

}  // namespace

CChapterEditDlg::CChapterEditDlg(CDialogOwner *pOwner)
    : CChapterDialog(IDD_CHAPTER_EDIT, pOwner, IDC_CHAPTER_LIST, IDC_SET) {}

bool CChapterEditDlg::HoldsEditsOf(const std::wstring &chapterFile) const {
    return IsVisible() && IsSameChapterFile(m_FilePath, chapterFile);
}

// Chapter lists dropped from Explorer are imported.
BOOL CChapterEditDlg::OnInitDialog() {
    ::DragAcceptFiles(m_hDlg.get(), TRUE);
    ::SendDlgItemMessageW(m_hDlg.get(), IDC_IMPORT_PROGRESS, PBM_SETRANGE32, 0, 1000);
    // The window may be made again after an import that its end forgot.
    m_pImport.reset();
    return FALSE;
}

INT_PTR CChapterEditDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case WM_TIMER:
        if (wParam != kProgressTimer) return FALSE;
        UpdateProgress();
        return TRUE;
    case WM_NOTIFY:
        return OnNotify(reinterpret_cast<const NMHDR *>(lParam));
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_SETFOCUS) FrameDefaultButton();
        return OnCommand(LOWORD(wParam));
    }
    return FALSE;
}

// The dialog manager moves the default button's frame to a push button that
// its keys focus, and back to the default button (キャンセル, as the template
// has it) only when its keys move the focus on; a click, or the focus given
// at a show, leaves the frame where it was. The frame goes back here when
// the list or the title box takes the focus, however it came: Enter there
// presses no button.
void CChapterEditDlg::FrameDefaultButton() {
    const HWND hDlg = m_hDlg.get();
    const LRESULT defId = ::SendMessageW(hDlg, DM_GETDEFID, 0, 0);
    const int id = HIWORD(defId) == DC_HASDEFID ? LOWORD(defId) : IDCANCEL;
    for (HWND child = ::GetWindow(hDlg, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const LRESULT code = ::SendMessageW(child, WM_GETDLGCODE, 0, 0);
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) continue;
        const bool framed = (code & DLGC_DEFPUSHBUTTON) != 0;
        const bool isDefault = ::GetDlgCtrlID(child) == id;
        if (framed != isDefault)
            ::SendMessageW(child, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
}

// Enter in the title box sets the title, as 設定 does; on a button it presses
// that button; anywhere else it does nothing. The template makes cancel the
// default button, and a key that dropped the unsaved chapters without asking
// would lose the user's work.
bool CChapterEditDlg::OnEnterKey(HWND focus) {
    const HWND hDlg = m_hDlg.get();
    if (focus != nullptr && focus == ::GetDlgItem(hDlg, IDC_TITLE)) {
        PressButton(::GetDlgItem(hDlg, IDC_SET));
    } else if (focus != nullptr && ::IsChild(hDlg, focus) &&
               (::SendMessageW(focus, WM_GETDLGCODE, 0, 0) &
                (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        PressButton(focus);
    }
    return true;
}

// What a click does: the button's command, unless the button is disabled.
void CChapterEditDlg::PressButton(HWND button) {
    if (button == nullptr || !::IsWindowEnabled(button)) return;
    ::SendMessageW(m_hDlg.get(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
}

INT_PTR CChapterEditDlg::OnNotify(const NMHDR *pHeader) {
    if (pHeader == nullptr || pHeader->idFrom != IDC_CHAPTER_LIST) return FALSE;
    switch (pHeader->code) {
    case NM_SETFOCUS:
        FrameDefaultButton();
        return FALSE;
    case LVN_ITEMCHANGED:
        OnItemChanged();
        return TRUE;
    case NM_DBLCLK:
        JumpToSelected();
        return TRUE;
    }
    return FALSE;
}

INT_PTR CChapterEditDlg::OnCommand(int id) {
    switch (id) {
    case IDOK:
        OnSave();
        return TRUE;
    case IDCANCEL:
        Hide();
        return TRUE;
    case IDC_ADD:
        OnAdd();
        return TRUE;
    case IDC_DELETE:
        OnDelete();
        return TRUE;
    case IDC_SET:
        OnSetTitle();
        return TRUE;
    case IDC_ABORT:
        CancelImport();
        return TRUE;
    }
    return FALSE;
}

// The owner writes the file and keeps its chapters when they belong to the
// recording played. A failed save keeps the dialog and its list as they are,
// so the user's edits survive, and says why. A file that the list could not
// be read from is not replaced: its chapters are not in the list. Nothing of
// this object is touched once the box has returned: the host may have
// switched the plug-in off meanwhile.
void CChapterEditDlg::OnSave() {
    if (ReadProblem()) {
        const std::wstring text = SaveRefusedMessage(m_FilePath, ReadProblem());
        win::ModalBox(m_hDlg.get(), text.c_str(), kCaption, MB_OK | MB_ICONWARNING);
        return;
    }
    CProblem problem = MakeProblem(ProblemCode::kFileWrite);
    problem.m_File = m_FilePath;
    if (Owner() != nullptr)
        problem =
            Owner()->SaveChapters(m_FilePath, m_ListView.Chapters(), m_ListView.FilledChapters());
    if (problem) {
        if (problem.m_File.empty()) problem.m_File = m_FilePath;
        const std::wstring text = SaveFailedMessage(problem);
        win::ModalBox(m_hDlg.get(), text.c_str(), kCaption, MB_OK | MB_ICONERROR);
        return;
    }
    Hide();
}

void CChapterEditDlg::OnShown() {
    if (!ReadProblem()) return;
    const std::wstring text = ReadFailedMessage(m_FilePath, ReadProblem());
    win::ModalBox(m_hDlg.get(), text.c_str(), kCaption, MB_OK | MB_ICONWARNING);
}

// The first file dropped; the others are left alone.
void CChapterEditDlg::OnDropFiles(HDROP hDrop) {
    std::wstring path(::DragQueryFileW(hDrop, 0, nullptr, 0) + 1, L'\0');
    const UINT length = ::DragQueryFileW(hDrop, 0, &path[0], static_cast<UINT>(path.size()));
    ::DragFinish(hDrop);
    path.resize(length);
    if (!path.empty()) ImportFile(path);
}

void CChapterEditDlg::ImportFile(const std::wstring &listPath) {
    if (Owner() == nullptr || !m_hDlg) return;
    CancelImport();
    CChapterData shown;
    m_ListView.CopyChapters(shown);
    m_pImport = Owner()->StartImport(listPath, m_Recording, shown, *this);
    if (m_pImport) ShowProgress(true);
}

// A failed import leaves the list, the selection and the chapter file as
// they were. Nothing of this object is touched once the box has returned.
void CChapterEditDlg::ImportDone(const std::wstring &listPath, bool read,
                                 const CImportedChapters &imported, const CProblem &problem) {
    m_pImport.reset();
    ShowProgress(false);
    if (!m_hDlg) return;
    if (!read) {
        const std::wstring text = ImportFailedMessage(listPath, problem);
        win::ModalBox(m_hDlg.get(), text.c_str(), kCaption, MB_OK | MB_ICONERROR);
        return;
    }
    if (m_ListView.AddChapters(imported.m_Chapters) > 0) return;
    // Otherwise nothing shows that the list was read at all.
    const std::wstring text = NothingImportedMessage(listPath, imported.m_Chapters.size());
    win::ModalBox(m_hDlg.get(), text.c_str(), kCaption, MB_OK | MB_ICONINFORMATION);
}

void CChapterEditDlg::CancelImport() {
    if (!m_pImport) return;
    m_pImport->Cancel();
    m_pImport.reset();
    ShowProgress(false);
}

// The worker is stopped while this dialog still holds its import's state:
// let go first, the state goes as soon as the worker drops the cancelled
// job, and the owner would find nothing of the dialog's out and leave the
// read running.
void CChapterEditDlg::Hide() {
    if (m_pImport) {
        if (Owner() != nullptr) Owner()->StopImports();
        CancelImport();
    }
    CChapterDialog::Hide();
}

// The focus leaves 中止 before it hides, for the list.
void CChapterEditDlg::ShowProgress(bool show) {
    const HWND hDlg = m_hDlg.get();
    if (hDlg == nullptr) return;
    const HWND abort = ::GetDlgItem(hDlg, IDC_ABORT);
    if (show) {
        ::SendDlgItemMessageW(hDlg, IDC_IMPORT_PROGRESS, PBM_SETPOS, 0, 0);
        ::SetTimer(hDlg, kProgressTimer, kProgressPeriodMs, nullptr);
    } else {
        ::KillTimer(hDlg, kProgressTimer);
        if (::GetFocus() == abort) ::SetFocus(m_ListView.GetList());
    }
    ::ShowWindow(::GetDlgItem(hDlg, IDC_IMPORT_PROGRESS), show ? SW_SHOWNA : SW_HIDE);
    ::ShowWindow(abort, show ? SW_SHOWNA : SW_HIDE);
}

void CChapterEditDlg::UpdateProgress() {
    if (!m_pImport) return;
    ::SendDlgItemMessageW(m_hDlg.get(), IDC_IMPORT_PROGRESS, PBM_SETPOS,
                          static_cast<WPARAM>(m_pImport->Permille()), 0);
}

// 追加 adds also where a chapter is listed already: the user asked for it.
void CChapterEditDlg::OnAdd() {
    DWORD time = 0;
    ULONGLONG driverPos = 0;
    if (Owner() == nullptr) return;
    switch (Owner()->ReadPlayingPoint(m_Recording, time, driverPos)) {
    case PlayedNow::kThisRecording:
        break;
    case PlayedNow::kOtherRecording:
        SayNotPlayed(kNotPlayedAddText);
        return;
    case PlayedNow::kUnknown:
        return;
    }
    CChapterInfo chapter;
    SetPosition(chapter, ChapterPositionAt(driverPos));
    chapter.m_Time = time;
    InsertChapter(chapter);
}

// The host's add command, with the driver playing the recording shown: a
// key held down, or pressed twice on a paused picture, adds one chapter.
void CChapterEditDlg::AddPlayingPoint(const CChapterInfo &chapter) {
    CChapterData shown;
    m_ListView.CopyChapters(shown);
    if (HasChapterAt(shown, chapter.m_Time)) return;
    InsertChapter(chapter);
}

void CChapterEditDlg::InsertChapter(const CChapterInfo &chapter) {
    const ULONGLONG position = PositionOf(chapter);
    // After every chapter at an equal position.
    const int index = m_ListView.FindFirstBeyond(position);
    m_ListView.InsertItem(std::unique_ptr<CChapterInfo>(new CChapterInfo(chapter)), index);
    m_ListView.SelectItem(index);
    m_ListView.UpdateSetButton();
}

void CChapterEditDlg::OnDelete() {
    const int index = m_ListView.GetSelectedItem();
    if (index < 0) return;
    m_ListView.DeleteItem(index);
    // With no chapter left to select, the title box would still show the
    // deleted one's title.
    if (index > 0)
        m_ListView.SelectItem(index - 1);
    else if (m_ListView.GetItemCount() > 0)
        m_ListView.SelectItem(0);
    else
        ::SetDlgItemTextW(m_hDlg.get(), IDC_TITLE, L"");
    m_ListView.UpdateSetButton();
}

void CChapterEditDlg::OnSetTitle() {
    const int index = m_ListView.GetSelectedItem();
    if (index < 0) return;
    WCHAR text[kMaxTitleUnits + 1] = {};
    ::GetDlgItemTextW(m_hDlg.get(), IDC_TITLE, text, static_cast<int>(kMaxTitleUnits + 1));
    std::wstring title(text);
    // The box may hold the first half of a pair at its limit.
    if (title.size() == kMaxTitleUnits && IsHighSurrogate(title.back())) title.pop_back();
    m_ListView.SetItemTitle(index, title);
}

void CChapterEditDlg::OnItemChanged() {
    const int index = m_ListView.GetSelectedItem();
    if (index < 0) return;
    CChapterInfo chapter;
    if (m_ListView.GetItemChapter(index, chapter))
        ::SetDlgItemTextW(m_hDlg.get(), IDC_TITLE, chapter.m_Text.c_str());
    m_ListView.UpdateSetButton();
}
