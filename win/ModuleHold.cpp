#include "win/ModuleHold.h"

namespace win {

namespace {

struct CRelease {
    HMODULE m_Module;
    HWND m_hwndSentinel;
};

// The sentinel is a static control: its procedure is the system's, and so
// is the DestroyWindow that its WM_CLOSE leads to.
HWND MakeSentinel() {
    return ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                             nullptr);
}

DWORD WINAPI ReleaseProc(void *pParam) {
    const CRelease release = *static_cast<CRelease *>(pParam);
    ::HeapFree(::GetProcessHeap(), 0, pParam);
    // Returns once the host's thread has handled it, or at once when that
    // thread has ended and its windows with it.
    ::SendMessageW(release.m_hwndSentinel, WM_CLOSE, 0, 0);
    ::FreeLibraryAndExitThread(release.m_Module, 0);
    return 0;
}

// Without a sentinel or a thread, the reference is kept: a module that
// stays loaded until the process ends is better than one that goes under the
// thread's feet. The heap, not new: no C++ exception leaves a destructor.
void GiveBack(HMODULE module) {
    CRelease *pRelease =
        static_cast<CRelease *>(::HeapAlloc(::GetProcessHeap(), 0, sizeof(CRelease)));
    if (pRelease == nullptr) return;
    pRelease->m_Module = module;
    pRelease->m_hwndSentinel = MakeSentinel();
    if (pRelease->m_hwndSentinel == nullptr) {
        ::HeapFree(::GetProcessHeap(), 0, pRelease);
        return;
    }
    const HANDLE thread = ::CreateThread(nullptr, 0, ReleaseProc, pRelease, 0, nullptr);
    if (thread == nullptr) {
        ::DestroyWindow(pRelease->m_hwndSentinel);
        ::HeapFree(::GetProcessHeap(), 0, pRelease);
        return;
    }
    ::CloseHandle(thread);
}

}  // namespace

CModuleHold::CModuleHold() : m_Module(nullptr) {
    HMODULE module = nullptr;
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                             reinterpret_cast<LPCWSTR>(&ReleaseProc), &module))
        m_Module = module;
}

CModuleHold::~CModuleHold() {
    if (m_Module != nullptr) GiveBack(m_Module);
}

int ModalBox(HWND owner, const wchar_t *text, const wchar_t *caption, UINT type) {
    CModuleHold hold;
    return ::MessageBoxW(owner, text, caption, type);
}

}  // namespace win
