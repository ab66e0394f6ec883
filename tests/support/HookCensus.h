// The hooks a loaded module holds, counted from its own calls: spies in its
// imports of SetWindowsHookExW and UnhookWindowsHookEx see every hook it
// sets and removes. The counts outlive the module, so a hook still counted
// after an unload is one the module left behind. Watch again after each
// load; one census at a time (the spies are plain functions).
#pragma once

#include <windows.h>

#include <set>

class CHookCensus {
public:
    CHookCensus();
    virtual ~CHookCensus();
    CHookCensus(const CHookCensus &) = delete;
    CHookCensus &operator=(const CHookCensus &) = delete;

    // False when the module imports neither function.
    bool Watch(HMODULE module);
    // Hooks set and not removed.
    size_t Live() const { return m_Live.size(); }
    // Hooks ever set since the census began.
    size_t Set() const { return m_Set; }

private:
    static HHOOK WINAPI SpySetHook(int type, HOOKPROC proc, HINSTANCE module, DWORD thread);
    static BOOL WINAPI SpyUnhook(HHOOK hook);

    std::set<HHOOK> m_Live;
    size_t m_Set;
    static CHookCensus *s_pActive;
};
