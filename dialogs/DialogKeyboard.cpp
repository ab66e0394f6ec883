#include "dialogs/DialogKeyboard.h"

#include "dialogs/ChapterDialog.h"
#include "win/Boundary.h"

CDialogKeyboard *CDialogKeyboard::s_pInstalled = nullptr;

CDialogKeyboard::CDialogKeyboard() : m_pDialogs() {}

CDialogKeyboard::~CDialogKeyboard() { Remove(); }

bool CDialogKeyboard::Install(CChapterDialog *pFirst, CChapterDialog *pSecond) {
    m_pDialogs[0] = pFirst;
    m_pDialogs[1] = pSecond;
    // A repeated call replaces the dialogs but keeps the existing hook.
    if (!m_hHook) {
        // A thread hook with no module: the procedure is in this process.
        m_hHook.reset(
            ::SetWindowsHookExW(WH_GETMESSAGE, GetMessageProc, nullptr, ::GetCurrentThreadId()));
    }
    if (m_hHook) s_pInstalled = this;
    return m_hHook.is_valid();
}

void CDialogKeyboard::Remove() {
    m_hHook.reset();
    // Another object may have installed itself since, and its registration must stay.
    if (s_pInstalled == this) s_pInstalled = nullptr;
    m_pDialogs[0] = m_pDialogs[1] = nullptr;
}

namespace {

// A menu tracked on this thread (a context menu, or a menu bar's) reads the
// keys from the queue in a loop of its own, which this hook also sees: there
// Escape, Enter and the arrows are the menu's, and the dialog manager would
// take them from it (Escape would close the dialog under the menu).
bool MenuIsUp() {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    return ::GetGUIThreadInfo(::GetCurrentThreadId(), &info) &&
           (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) != 0;
}

}  // namespace

bool CDialogKeyboard::Translate(MSG &msg) {
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST || msg.hwnd == nullptr) return false;
    const bool menuUp = MenuIsUp();
    const bool menusRelease = IsMenusRelease(msg, menuUp);
    if (menuUp) return false;
    CChapterDialog *pDialog = DialogOf(msg.hwnd);
    if (pDialog == nullptr) return false;
    // F10's release after the F10 that closed a menu would put the dialog in
    // its system menu's keyboard mode, with nothing on screen.
    return menusRelease || pDialog->TranslateKey(msg);
}

CChapterDialog *CDialogKeyboard::DialogOf(HWND hwnd) const {
    const HWND root = ::GetAncestor(hwnd, GA_ROOT);
    for (CChapterDialog *pDialog : m_pDialogs) {
        if (pDialog != nullptr && root != nullptr && pDialog->GetHandle() == root) return pDialog;
    }
    return nullptr;
}

// A key that closes the menu on its way down leaves its way up in the queue
// for the window under the menu.
bool CDialogKeyboard::IsMenusRelease(const MSG &msg, bool menuUp) {
    const size_t vk = msg.wParam & 0xFF;
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        m_MenuKeys[vk] = menuUp;
        return false;
    }
    if (msg.message != WM_KEYUP && msg.message != WM_SYSKEYUP) return false;
    const bool menus = m_MenuKeys[vk] && !menuUp;
    m_MenuKeys[vk] = false;
    return menus;
}

// Only messages being removed from the queue: one merely looked at comes
// again when the host takes it.
LRESULT CALLBACK CDialogKeyboard::GetMessageProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE && s_pInstalled != nullptr) {
        MSG *pMsg = reinterpret_cast<MSG *>(lParam);
        CallGuarded(0, [pMsg] {
            if (s_pInstalled != nullptr && s_pInstalled->Translate(*pMsg)) {
                pMsg->message = WM_NULL;
                pMsg->wParam = 0;
                pMsg->lParam = 0;
            }
            return 0;
        });
    }
    // Later hooks are called even for a handled key, and see it as WM_NULL.
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
