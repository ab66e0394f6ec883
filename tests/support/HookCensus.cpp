#include "support/HookCensus.h"

#include "support/ImportSpy.h"

CHookCensus *CHookCensus::s_pActive = nullptr;

CHookCensus::CHookCensus() : m_Set(0) { s_pActive = this; }

CHookCensus::~CHookCensus() {
    if (s_pActive == this) s_pActive = nullptr;
}

bool CHookCensus::Watch(HMODULE module) {
    void *original = nullptr;
    const bool set =
        testing_support::ReplaceImport(module, "user32.dll", "SetWindowsHookExW",
                                       reinterpret_cast<void *>(&SpySetHook), &original);
    const bool unhook =
        testing_support::ReplaceImport(module, "user32.dll", "UnhookWindowsHookEx",
                                       reinterpret_cast<void *>(&SpyUnhook), &original);
    return set || unhook;
}

// The spies call the system's functions by name, not through the pointers
// they replaced, so that they work for every module they are put into.
HHOOK WINAPI CHookCensus::SpySetHook(int type, HOOKPROC proc, HINSTANCE module, DWORD thread) {
    const HHOOK hook = ::SetWindowsHookExW(type, proc, module, thread);
    if (hook != nullptr && s_pActive != nullptr) {
        s_pActive->m_Live.insert(hook);
        ++s_pActive->m_Set;
    }
    return hook;
}

BOOL WINAPI CHookCensus::SpyUnhook(HHOOK hook) {
    const BOOL removed = ::UnhookWindowsHookEx(hook);
    if (removed && s_pActive != nullptr) s_pActive->m_Live.erase(hook);
    return removed;
}
