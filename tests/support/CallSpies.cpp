/*
 * Counts or records chosen system calls of one module by putting functions of the same signature
 * into its import table. Each replacement notes the call in globals here and passes it on through
 * the pointer that ReplaceImport saved, so the module still gets the system's result. Plain
 * functions have no object to reach, so the state is shared by all spies of a kind: a constructor
 * clears it before it installs anything, and a destructor puts the saved pointers back. Calls may
 * come from several threads at once, hence the atomics and mutexes.
 */
#include "support/CallSpies.h"

#include <shlwapi.h>

#include <atomic>
#include <mutex>

#include "support/ImportSpy.h"

namespace testing_support {

namespace {

// Set by the CFileLooks constructor before any replacement goes in, so that CountLook sorts even
// the first call correctly.
DWORD g_LooksThread = 0;
std::atomic<long> g_LooksHere{0};
std::atomic<long> g_LooksElsewhere{0};

void CountLook() {
    if (::GetCurrentThreadId() == g_LooksThread)
        ++g_LooksHere;
    else
        ++g_LooksElsewhere;
}

std::mutex g_LooksLock;
std::vector<std::wstring> g_LookedAt;

// Keeps the path only for threads other than the spy's. CountedGetFileAttributesExW alone comes
// here, so a file opened with CreateFileW raises OnOtherThreads but not OtherThreadsLooksAt.
void CountLookAt(LPCWSTR name) {
    CountLook();
    if (::GetCurrentThreadId() == g_LooksThread || name == nullptr) return;
    std::lock_guard<std::mutex> hold(g_LooksLock);
    g_LookedAt.push_back(name);
}

// What the import table held before; null while that function is not replaced, which the
// CFileLooks destructor relies on.
decltype(&::CreateFileW) g_pfnCreateFileW = nullptr;
decltype(&::GetFileAttributesW) g_pfnGetFileAttributesW = nullptr;
decltype(&::GetFileAttributesExW) g_pfnGetFileAttributesExW = nullptr;
decltype(&::FindFirstFileW) g_pfnFindFirstFileW = nullptr;
decltype(&::PathFileExistsW) g_pfnPathFileExistsW = nullptr;

HANDLE WINAPI CountedCreateFileW(LPCWSTR name, DWORD access, DWORD share,
                                 LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                 HANDLE temp) {
    CountLook();
    return g_pfnCreateFileW(name, access, share, security, disposition, flags, temp);
}
DWORD WINAPI CountedGetFileAttributesW(LPCWSTR name) {
    CountLook();
    return g_pfnGetFileAttributesW(name);
}
BOOL WINAPI CountedGetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
    CountLookAt(name);
    return g_pfnGetFileAttributesExW(name, level, info);
}
HANDLE WINAPI CountedFindFirstFileW(LPCWSTR name, LPWIN32_FIND_DATAW data) {
    CountLook();
    return g_pfnFindFirstFileW(name, data);
}
BOOL WINAPI CountedPathFileExistsW(LPCWSTR name) {
    CountLook();
    return g_pfnPathFileExistsW(name);
}

// The pointers are untyped so that functions of different signatures fit one table; m_ppOriginal
// is the address of the typed pointer that m_Counted calls through.
struct CLookHook {
    const char *m_Dll;
    const char *m_Function;
    void *m_Counted;
    void **m_ppOriginal;
};

const CLookHook kLookHooks[] = {
    {"kernel32.dll", "CreateFileW", reinterpret_cast<void *>(&CountedCreateFileW),
     reinterpret_cast<void **>(&g_pfnCreateFileW)},
    {"kernel32.dll", "GetFileAttributesW", reinterpret_cast<void *>(&CountedGetFileAttributesW),
     reinterpret_cast<void **>(&g_pfnGetFileAttributesW)},
    {"kernel32.dll", "GetFileAttributesExW", reinterpret_cast<void *>(&CountedGetFileAttributesExW),
     reinterpret_cast<void **>(&g_pfnGetFileAttributesExW)},
    {"kernel32.dll", "FindFirstFileW", reinterpret_cast<void *>(&CountedFindFirstFileW),
     reinterpret_cast<void **>(&g_pfnFindFirstFileW)},
    {"shlwapi.dll", "PathFileExistsW", reinterpret_cast<void *>(&CountedPathFileExistsW),
     reinterpret_cast<void **>(&g_pfnPathFileExistsW)},
};

std::mutex g_PriorityLock;
std::vector<std::pair<DWORD, int>> g_PriorityCalls;
decltype(&::SetThreadPriority) g_pfnSetThreadPriority = nullptr;

// Records the call before making it, so a call that fails is listed too.
BOOL WINAPI RecordedSetThreadPriority(HANDLE thread, int priority) {
    {
        std::lock_guard<std::mutex> hold(g_PriorityLock);
        // GetCurrentThread gives a constant pseudo handle, so equality means a thread named
        // itself: thread 1234 setting -2 gives (1234, -2). A real handle gives 0, even the
        // caller's own.
        g_PriorityCalls.emplace_back(thread == ::GetCurrentThread() ? ::GetCurrentThreadId() : 0,
                                     priority);
    }
    return g_pfnSetThreadPriority(thread, priority);
}

DWORD g_WaitsThread = 0;
std::mutex g_WaitsLock;
std::vector<CWaitSpy::CWait> g_Waits;
decltype(&::WaitForSingleObject) g_pfnWaitForSingleObject = nullptr;

// Waits first, because the result is part of the record, and takes the lock only afterwards, so
// that a long wait does not hold up Waits.
DWORD WINAPI RecordedWaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
    const DWORD result = g_pfnWaitForSingleObject(handle, timeoutMs);
    if (::GetCurrentThreadId() == g_WaitsThread) {
        // GetThreadId fails, with 0, for a handle of any other kind.
        const DWORD threadId = ::GetThreadId(handle);
        std::lock_guard<std::mutex> hold(g_WaitsLock);
        g_Waits.push_back({threadId, timeoutMs, result});
    }
    return result;
}

}  // namespace

// The module need not import every one of them; those it imports count.
CFileLooks::CFileLooks(HMODULE module) : m_Module(module), m_fInstalled(false) {
    g_LooksThread = ::GetCurrentThreadId();
    g_LooksHere = 0;
    g_LooksElsewhere = 0;
    {
        std::lock_guard<std::mutex> hold(g_LooksLock);
        g_LookedAt.clear();
    }
    for (const CLookHook &hook : kLookHooks)
        if (ReplaceImport(module, hook.m_Dll, hook.m_Function, hook.m_Counted, hook.m_ppOriginal))
            m_fInstalled = true;
}

CFileLooks::~CFileLooks() {
    for (const CLookHook &hook : kLookHooks) {
        if (*hook.m_ppOriginal == nullptr) continue;
        // Receives the counting function's address, which nobody needs. The saved original is set
        // to null only after it is back in place, so that a later spy on a module with fewer
        // imports does not restore a stale pointer.
        void *counted = nullptr;
        ReplaceImport(m_Module, hook.m_Dll, hook.m_Function, *hook.m_ppOriginal, &counted);
        *hook.m_ppOriginal = nullptr;
    }
}

long CFileLooks::OnThisThread() const { return g_LooksHere.load(); }
long CFileLooks::OnOtherThreads() const { return g_LooksElsewhere.load(); }

// Ignores case but resolves nothing: a relative path to the same file does not match its full
// path.
long CFileLooks::OtherThreadsLooksAt(const std::wstring &path) const {
    std::lock_guard<std::mutex> hold(g_LooksLock);
    long count = 0;
    for (const std::wstring &looked : g_LookedAt)
        if (::lstrcmpiW(looked.c_str(), path.c_str()) == 0) ++count;
    return count;
}

CPrioritySpy::CPrioritySpy(HMODULE module) : m_Module(module), m_fInstalled(false) {
    {
        std::lock_guard<std::mutex> hold(g_PriorityLock);
        g_PriorityCalls.clear();
    }
    m_fInstalled = ReplaceImport(module, "kernel32.dll", "SetThreadPriority",
                                 &RecordedSetThreadPriority, &g_pfnSetThreadPriority);
}

CPrioritySpy::~CPrioritySpy() {
    // Without an install the saved pointer is null or left from an earlier spy, and must not go
    // into this module's table.
    if (!m_fInstalled) return;
    decltype(&::SetThreadPriority) recorded = nullptr;
    ReplaceImport(m_Module, "kernel32.dll", "SetThreadPriority", g_pfnSetThreadPriority, &recorded);
}

std::vector<std::pair<DWORD, int>> CPrioritySpy::Calls() const {
    std::lock_guard<std::mutex> hold(g_PriorityLock);
    return g_PriorityCalls;
}

CWaitSpy::CWaitSpy(HMODULE module) : m_Module(module), m_fInstalled(false) {
    g_WaitsThread = ::GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> hold(g_WaitsLock);
        g_Waits.clear();
    }
    m_fInstalled = ReplaceImport(module, "kernel32.dll", "WaitForSingleObject",
                                 &RecordedWaitForSingleObject, &g_pfnWaitForSingleObject);
}

CWaitSpy::~CWaitSpy() {
    if (!m_fInstalled) return;
    decltype(&::WaitForSingleObject) recorded = nullptr;
    ReplaceImport(m_Module, "kernel32.dll", "WaitForSingleObject", g_pfnWaitForSingleObject,
                  &recorded);
    // No thread has the id 0, so nothing matches until the next spy sets its own thread.
    g_WaitsThread = 0;
}

std::vector<CWaitSpy::CWait> CWaitSpy::Waits() const {
    std::lock_guard<std::mutex> hold(g_WaitsLock);
    return g_Waits;
}

std::vector<CWaitSpy::CWait> CWaitSpy::ThreadWaits() const {
    std::vector<CWait> threads;
    for (const CWait &wait : Waits())
        if (wait.m_ThreadId != 0) threads.push_back(wait);
    return threads;
}

}  // namespace testing_support
