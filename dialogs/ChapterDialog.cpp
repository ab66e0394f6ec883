#include "dialogs/ChapterDialog.h"

#include <commctrl.h>

#include <memory>
#include <utility>

#include "dialogs/ChapterMenu.h"
#include "dialogs/Messages.h"
#include "win/Boundary.h"
#include "win/ModuleHold.h"

CChapterDialog::CChapterDialog(int templateId, CDialogOwner *pOwner, int listId, int setButtonId)
    : m_ListView(listId, setButtonId),
      m_TemplateId(templateId),
      m_hwndLastFocus(nullptr),
      m_pOwner(pOwner),
      m_fMenuKeyEcho(false) {}

// The window goes while the object is still whole: what it is sent while it
// is destroyed reaches this class's handlers, never a derived part already
// gone.
CChapterDialog::~CChapterDialog() { m_hDlg.reset(); }

bool CChapterDialog::Create(HINSTANCE module, HWND hwndOwner) {
    // The list view's and the progress bar's classes must be registered
    // before the template's controls are made from them.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&icc);
    // The procedure stores the handle in m_hDlg while the dialog initialises.
    ::CreateDialogParamW(module, MAKEINTRESOURCEW(m_TemplateId), hwndOwner, DialogProc,
                         reinterpret_cast<LPARAM>(this));
    return m_hDlg.is_valid();
}

bool CChapterDialog::IsVisible() const { return m_hDlg && ::IsWindowVisible(m_hDlg.get()); }

INT_PTR CALLBACK CChapterDialog::DialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallGuarded<INT_PTR>(FALSE, [&]() -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            CChapterDialog *pThis = reinterpret_cast<CChapterDialog *>(lParam);
            return pThis != nullptr ? pThis->Bind(hDlg) : FALSE;
        }
        CChapterDialog *pThis =
            reinterpret_cast<CChapterDialog *>(::GetWindowLongPtrW(hDlg, GWLP_USERDATA));
        if (pThis == nullptr) return FALSE;
        if (msg == WM_DESTROY) {
            pThis->Unbind();
            return TRUE;
        }
        LRESULT listAnswer = 0;
        if (msg == WM_NOTIFY &&
            pThis->m_ListView.OnNotify(reinterpret_cast<const NMHDR *>(lParam), listAnswer)) {
            ::SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, listAnswer);
            return TRUE;
        }
        // The default handling goes on after this (FALSE).
        if (msg == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) pThis->RememberFocus();
        // Where the dialog manager scales the dialog after this, the list
        // refits again on its own resize.
        if (msg == WM_DPICHANGED) pThis->m_ListView.FitColumns();
        if (msg == WM_CONTEXTMENU)
            return pThis->OnContextMenu(reinterpret_cast<HWND>(wParam), lParam);
        if (msg == WM_NOTIFY && pThis->OnListKey(reinterpret_cast<const NMHDR *>(lParam)))
            return TRUE;
        return pThis->HandleMessage(msg, wParam, lParam);
    });
}

BOOL CChapterDialog::Bind(HWND hDlg) {
    m_hDlg.reset(hDlg);
    ::SetWindowLongPtrW(hDlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_ListView.Attach(hDlg);
    m_ListView.InitListColumns();
    WCHAR caption[256] = {};
    ::GetWindowTextW(hDlg, caption, 256);
    m_Caption = caption;
    return OnInitDialog();
}

// The controls are still there: a window's children go after its
// WM_DESTROY.
void CChapterDialog::Unbind() {
    m_ListView.ClearList();
    m_ListView.Detach();
    ::SetWindowLongPtrW(m_hDlg.get(), GWLP_USERDATA, 0);
    m_hDlg.release();
    m_hwndLastFocus = nullptr;
}

void CChapterDialog::RememberFocus() {
    const HWND focus = ::GetFocus();
    if (focus != nullptr && ::IsChild(m_hDlg.get(), focus)) m_hwndLastFocus = focus;
}

void CChapterDialog::TakeFocus() {
    HWND target = m_hwndLastFocus;
    if (target == nullptr || !::IsChild(m_hDlg.get(), target) || !::IsWindowEnabled(target) ||
        !::IsWindowVisible(target))
        target = m_ListView.GetList();
    if (target != nullptr) ::SetFocus(target);
}

bool CChapterDialog::TranslateKey(MSG &msg) {
    if (!m_hDlg) return false;
    // The key's window is the one that had the focus when it was pressed.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && OnEnterKey(msg.hwnd)) return true;
    return ::IsDialogMessageW(m_hDlg.get(), &msg) != FALSE;
}

// Right clicks on the list and Shift+F10 while it has the focus reach the
// dialog as the list's WM_CONTEXTMENU; the menu belongs to the list alone.
BOOL CChapterDialog::OnContextMenu(HWND hWindow, LPARAM point) {
    const HWND hList = m_ListView.GetList();
    if (hList == nullptr || (hWindow != hList && !::IsChild(hList, hWindow))) return FALSE;
    const bool fromKeyboard = point == static_cast<LPARAM>(-1) || point == MAKELPARAM(-1, -1);
    if (fromKeyboard && m_fMenuKeyEcho) {
        m_fMenuKeyEcho = false;
        return TRUE;
    }
    OpenMenu(point);
    return TRUE;
}

// Windows turns the menu key into WM_CONTEXTMENU when the key comes up; Wine
// 8 does not do so at all. The menu opens on the key's way down, then, and
// the one WM_CONTEXTMENU from the keyboard that Windows may still send for the
// same press is let pass; any other key on the list ends that wait.
bool CChapterDialog::OnListKey(const NMHDR *pHeader) {
    const HWND hList = m_ListView.GetList();
    if (pHeader == nullptr || hList == nullptr || pHeader->hwndFrom != hList ||
        pHeader->code != LVN_KEYDOWN)
        return false;
    const bool menuKey = reinterpret_cast<const NMLVKEYDOWN *>(pHeader)->wVKey == VK_APPS;
    m_fMenuKeyEcho = menuKey;
    if (menuKey) OpenMenu(MAKELPARAM(-1, -1));
    return menuKey;
}

void CChapterDialog::OpenMenu(LPARAM point) {
    const HWND hDlg = m_hDlg.get();
    std::wstring listPath;
    // The menu, the file dialogs and the boxes after them.
    win::CModuleHold hold;
    if (!CChapterMenu::Open(hDlg, m_ListView, m_FilePath, LiveOwner, point,
                            TakesImports() ? &listPath : nullptr))
        return;
    // The menu and the open dialog ran message loops of their own, in which
    // the host may have switched the plug-in off.
    CChapterDialog *pLive = FromWindow(hDlg);
    if (pLive != nullptr) pLive->ImportFile(listPath);
}

CChapterDialog *CChapterDialog::FromWindow(HWND hDlg) {
    if (!::IsWindow(hDlg)) return nullptr;
    return reinterpret_cast<CChapterDialog *>(::GetWindowLongPtrW(hDlg, GWLP_USERDATA));
}

CDialogOwner *CChapterDialog::LiveOwner(HWND hDlg) {
    const CChapterDialog *pDialog = FromWindow(hDlg);
    return pDialog != nullptr ? pDialog->m_pOwner : nullptr;
}

void CChapterDialog::Show() {
    if (!m_hDlg) return;
    m_ListView.SetSkipRule(Owner() != nullptr ? Owner()->SkipRule() : nullptr);
    ReadList();
    NameRecording();
    ::ShowWindow(m_hDlg.get(), SW_SHOW);
    m_ListView.FitColumns();
    TakeFocus();
    OnShown();
}

// The file name alone: the caption is short, and the name is what the user
// knows the recording by.
void CChapterDialog::NameRecording() {
    const size_t slash = m_Recording.find_last_of(L"\\/");
    const std::wstring name =
        slash == std::wstring::npos ? m_Recording : m_Recording.substr(slash + 1);
    const std::wstring caption = name.empty() ? m_Caption : name + kCaptionSeparator + m_Caption;
    ::SetWindowTextW(m_hDlg.get(), caption.c_str());
}

// The stamp is taken first: a write between it and the read shows as a
// change at the next look, and is read then.
void CChapterDialog::ReadList(bool refresh) {
    if (!refresh) m_ListView.ClearList();
    m_ReadStamp = FileStampOf(m_FilePath);
    m_ReadProblem = CProblem();
    CChapterRead read;
    if (!m_FilePath.empty() && Owner() != nullptr) read = Owner()->ReadChapters(m_FilePath);
    m_ReadProblem = read.m_Problem;
    if (refresh)
        m_ListView.RefillList(std::move(read.m_pChapters));
    else if (read.m_pChapters)
        m_ListView.FillList(std::move(read.m_pChapters));
}

void CChapterDialog::ShowRecording(const std::wstring &recording, const std::wstring &chapterFile) {
    m_Recording = recording;
    m_FilePath = chapterFile;
    Show();
}

void CChapterDialog::ChaptersChanged(const std::wstring &chapterFile) {
    // The list only: the focus stays where the user's key was pressed.
    if (IsVisible() && IsSameChapterFile(chapterFile, m_FilePath)) ReadList(true);
}

void CChapterDialog::CatchUp() {
    if (IsVisible() && FileStampOf(m_FilePath) != m_ReadStamp) ReadList(true);
}

bool CChapterDialog::Shows(const std::wstring &recording) const {
    return !recording.empty() && recording == m_Recording;
}

// The caption is the command's name, as the host's menus show it.
void CChapterDialog::ShowAddFailed(HWND owner, const CProblem &problem) {
    const std::wstring text = SaveFailedMessage(problem);
    win::ModalBox(owner, text.c_str(), L"チャプターを追加", MB_OK | MB_ICONERROR);
}

void CChapterDialog::Hide() {
    if (!m_hDlg) return;
    // A choice in the list's menu would act on a dialog no longer shown.
    CChapterMenu::CloseFor(m_hDlg.get());
    RememberFocus();
    // Hidden first: the list's scroll bars then go without a repaint.
    ::ShowWindow(m_hDlg.get(), SW_HIDE);
    m_ListView.ClearList();
}

void CChapterDialog::JumpToSelected() {
    const int index = m_ListView.GetSelectedItem();
    CChapterInfo chapter;
    if (index < 0 || !m_ListView.GetItemChapter(index, chapter) || Owner() == nullptr) return;
    if (Owner()->SeekTo(m_Recording, chapter) == PlayedNow::kOtherRecording)
        SayNotPlayed(kNotPlayedSeekText);
}

void CChapterDialog::SayNotPlayed(const WCHAR *text) {
    const std::wstring message = text + m_Recording;
    const std::wstring caption = m_Caption;
    win::ModalBox(m_hDlg.get(), message.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}
