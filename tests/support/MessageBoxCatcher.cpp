/*
 * Works in two stages: a CBT hook notices a dialog being created for a listed owner and posts its
 * handle to a message-only window, whose procedure later reads the finished box and presses OK.
 * Both callbacks are static and reach the object through one shared pointer, so catchers must not
 * overlap, and each must be destroyed on the thread that made it.
 */
#include "support/MessageBoxCatcher.h"

#include <utility>

namespace testing_support {

namespace {

const UINT kBoxCreated = WM_APP + 1;
const wchar_t kReceiverClass[] = L"TavrelTestMessageBoxCatcher";

// A window class may be given by atom or by name. 0x8002 is 32770, the atom behind the dialog
// class name #32770.
bool IsDialogClass(LPCWSTR cls) {
    return IS_INTRESOURCE(cls) ? LOWORD(reinterpret_cast<ULONG_PTR>(cls)) == 0x8002
                               : lstrcmpiW(cls, L"#32770") == 0;
}

}  // namespace

CMessageBoxCatcher *CMessageBoxCatcher::s_pActive = nullptr;

CMessageBoxCatcher::CMessageBoxCatcher(std::vector<HWND> owners)
    : m_Owners(std::move(owners)),
      m_hHook(nullptr),
      m_hReceiver(nullptr),
      m_Count(0),
      m_OwnerVisible(false) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = OnMessage;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kReceiverClass;
    ::RegisterClassW(&wc);
    m_hReceiver = ::CreateWindowExW(0, kReceiverClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    wc.hInstance, nullptr);
    s_pActive = this;
    m_hHook = ::SetWindowsHookExW(WH_CBT, OnCbt, nullptr, ::GetCurrentThreadId());
}

CMessageBoxCatcher::~CMessageBoxCatcher() {
    // The hook goes first, so that nothing more is posted to the receiver once it is destroyed.
    if (m_hHook) ::UnhookWindowsHookEx(m_hHook);
    if (m_hReceiver) ::DestroyWindow(m_hReceiver);
    s_pActive = nullptr;
}

bool CMessageBoxCatcher::IsOwner(HWND hwnd) const {
    // A box without an owner is left alone, even if the list holds a null handle.
    if (hwnd == nullptr) return false;
    for (HWND owner : m_Owners)
        if (owner == hwnd) return true;
    return false;
}

// The box is being created: its text and buttons come after. A message to
// the receiver waits in the queue until the box's own modal loop runs, with
// the box complete.
LRESULT CALLBACK CMessageBoxCatcher::OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    CMessageBoxCatcher *pThis = s_pActive;
    if (code == HCBT_CREATEWND && pThis != nullptr) {
        const CBT_CREATEWNDW *pCreate = reinterpret_cast<const CBT_CREATEWNDW *>(lParam);
        if (IsDialogClass(pCreate->lpcs->lpszClass) && pThis->IsOwner(pCreate->lpcs->hwndParent))
            ::PostMessageW(pThis->m_hReceiver, kBoxCreated, wParam, 0);
    }
    // The result must be passed on: a nonzero return for HCBT_CREATEWND would stop the window from
    // being created.
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK CMessageBoxCatcher::OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kBoxCreated && s_pActive != nullptr) {
        s_pActive->Close(reinterpret_cast<HWND>(wParam));
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

void CMessageBoxCatcher::Close(HWND box) {
    // The handle waited in the queue, and the box may be gone by now.
    if (!::IsWindow(box)) return;
    WCHAR text[4096] = {};
    ::GetWindowTextW(box, text, 4096);
    m_Caption = text;
    // The message text's static control carries this ID.
    text[0] = L'\0';
    ::GetDlgItemTextW(box, 0xFFFF, text, 4096);
    m_Text = text;
    m_OwnerVisible = ::IsWindowVisible(::GetWindow(box, GW_OWNER)) != FALSE;
    ++m_Count;
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

}  // namespace testing_support
