// Spies on a module's calls to the system, through its import table (one of
// each kind at a time): the calls that look at a file, by the thread that
// made them, the thread priorities it sets, and the waits of one thread.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// While it lives, counts module's calls that open or look at a file
// (CreateFileW, GetFileAttributesW, GetFileAttributesExW, FindFirstFileW,
// PathFileExistsW), apart for the thread that made it and for the others.
class CFileLooks {
public:
    explicit CFileLooks(HMODULE module);
    virtual ~CFileLooks();
    CFileLooks(const CFileLooks &) = delete;
    CFileLooks &operator=(const CFileLooks &) = delete;
    bool Installed() const { return m_fInstalled; }
    long OnThisThread() const;
    long OnOtherThreads() const;
    // The looks at path (by its attributes) from the other threads.
    long OtherThreadsLooksAt(const std::wstring &path) const;

private:
    HMODULE m_Module;
    bool m_fInstalled;
};

// While it lives, records module's calls of SetThreadPriority: the thread
// that made each (when it named itself by GetCurrentThread) and the value.
class CPrioritySpy {
public:
    explicit CPrioritySpy(HMODULE module);
    virtual ~CPrioritySpy();
    CPrioritySpy(const CPrioritySpy &) = delete;
    CPrioritySpy &operator=(const CPrioritySpy &) = delete;
    bool Installed() const { return m_fInstalled; }
    // (thread id, priority), in order; thread id 0 for another thread's
    // handle.
    std::vector<std::pair<DWORD, int>> Calls() const;

private:
    HMODULE m_Module;
    bool m_fInstalled;
};

// While it lives, records module's calls of WaitForSingleObject made on the
// thread that made the spy: what was waited for, for how long, and how the
// wait ended. A test then tells from the code's own wait whether a thread
// was joined, or that a mutex was only tried, whatever the machine's load
// did to the wall clock meanwhile.
class CWaitSpy {
public:
    struct CWait {
        DWORD m_ThreadId;  // of the thread waited for; 0 when not a thread
        DWORD m_TimeoutMs;
        DWORD m_Result;
    };
    explicit CWaitSpy(HMODULE module);
    virtual ~CWaitSpy();
    CWaitSpy(const CWaitSpy &) = delete;
    CWaitSpy &operator=(const CWaitSpy &) = delete;
    bool Installed() const { return m_fInstalled; }
    // In order.
    std::vector<CWait> Waits() const;
    // Those of Waits for a thread.
    std::vector<CWait> ThreadWaits() const;

private:
    HMODULE m_Module;
    bool m_fInstalled;
};

}  // namespace testing_support
