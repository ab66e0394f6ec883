#include "plugin/PluginWindow.h"

#include "win/Boundary.h"

namespace {

const WCHAR kClassName[] = L"Tavrel_Chapter Plugin Window";

}  // namespace

CPluginWindow::~CPluginWindow() { Destroy(); }

bool CPluginWindow::Create(HINSTANCE module, CPluginWindowHandler *pHandler) {
    // A second call keeps the first window and its handler; the new pHandler is ignored.
    if (m_hwnd) return true;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = module;
    wc.lpszClassName = kClassName;
    // Registered already by another plug-in object of this module (tests).
    if (!::RegisterClassW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    m_hModule = module;
    m_hwnd.reset(::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module,
                                   pHandler));
    return m_hwnd.is_valid();
}

// The class goes with the last window, so that the module can be unloaded
// and loaded again; while another window of it is left, the unregister fails
// harmlessly.
void CPluginWindow::Destroy() {
    if (!m_hwnd) return;
    m_hwnd.reset();
    ::UnregisterClassW(kClassName, m_hModule);
}

void CPluginWindow::StartWatch(UINT periodMs) {
    // Starting again under the same timer id replaces the running timer, so only the period
    // changes.
    if (m_hwnd) ::SetTimer(m_hwnd.get(), kWatchTimer, periodMs, nullptr);
}

void CPluginWindow::StopWatch() {
    if (m_hwnd) ::KillTimer(m_hwnd.get(), kWatchTimer);
}

LRESULT CALLBACK CPluginWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const CREATESTRUCTW *pCreate = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    CPluginWindowHandler *pHandler =
        reinterpret_cast<CPluginWindowHandler *>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_DESTROY) ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (pHandler != nullptr && msg == kJobDoneMessage) {
        CallGuarded(0, [&] {
            pHandler->OnJobDone();
            return 0;
        });
        return 0;
    }
    // The handler and this window go inside; nothing of either is touched
    // after.
    if (pHandler != nullptr && msg == kDropMessage) {
        CallGuarded(0, [&] {
            pHandler->OnDrop();
            return 0;
        });
        return 0;
    }
    if (pHandler != nullptr && msg == WM_TIMER && wParam == kWatchTimer) {
        CallGuarded(0, [&] {
            pHandler->OnWatchTick();
            return 0;
        });
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}
