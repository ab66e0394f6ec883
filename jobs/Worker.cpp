#include "jobs/Worker.h"

#include <list>
#include <new>
#include <utility>

struct CWorker::CShared {
    SRWLOCK m_Lock = SRWLOCK_INIT;
    std::list<std::unique_ptr<CJob>> m_Queue;
    std::list<std::unique_ptr<CJob>> m_Done;
    std::shared_ptr<CJobState> m_pRunning;
    // A thread is in Serve: it takes the next job queued.
    bool m_fServing = false;
    bool m_fStopping = false;
    HWND m_hwndTarget = nullptr;
    UINT m_Message = 0;
};

namespace {

// How often a stop that waits asks the job under way again to stop: a read
// begun just after the first cancel ends at the next.
const DWORD kCancelAgainMs = 20;

class CExclusive {
public:
    explicit CExclusive(SRWLOCK &lock) : m_Lock(lock) { ::AcquireSRWLockExclusive(&m_Lock); }
    ~CExclusive() { ::ReleaseSRWLockExclusive(&m_Lock); }
    CExclusive(const CExclusive &) = delete;
    CExclusive &operator=(const CExclusive &) = delete;

private:
    SRWLOCK &m_Lock;
};

// The thread's start: its share of the queue, and the reference on the
// module that keeps the code it runs mapped.
typedef std::pair<std::shared_ptr<CWorker::CShared>, HMODULE> CStart;

}  // namespace

CWorker::CWorker() : m_pShared(std::make_shared<CShared>()) {}

CWorker::~CWorker() { Stop(); }

void CWorker::SetTarget(HWND hwnd, UINT message) {
    CExclusive hold(m_pShared->m_Lock);
    m_pShared->m_hwndTarget = hwnd;
    m_pShared->m_Message = message;
}

// A thread serving the queue takes the job; otherwise a new one starts
// (one that left after its last job is on its way out and is not waited
// for).
bool CWorker::Post(std::unique_ptr<CJob> job) {
    if (!job) return false;
    {
        CExclusive hold(m_pShared->m_Lock);
        if (m_pShared->m_fServing) {
            m_pShared->m_Queue.push_back(std::move(job));
            return true;
        }
        m_pShared->m_Queue.push_back(std::move(job));
        m_pShared->m_fServing = true;
    }
    if (StartThread()) return true;
    CExclusive hold(m_pShared->m_Lock);
    m_pShared->m_fServing = false;
    m_pShared->m_Queue.clear();
    return false;
}

bool CWorker::StartThread() {
    m_hThread.reset();
    // The thread keeps the module loaded until it has left its code:
    // FreeLibraryAndExitThread gives the reference back on the way out.
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              reinterpret_cast<LPCWSTR>(&CWorker::ThreadProc), &module))
        return false;
    std::unique_ptr<CStart> start;
    try {
        start.reset(new CStart(m_pShared, module));
    } catch (const std::bad_alloc &) {
        ::FreeLibrary(module);
        return false;
    }
    m_hThread.reset(::CreateThread(nullptr, 0, ThreadProc, start.get(), 0, nullptr));
    if (!m_hThread) {
        ::FreeLibrary(module);
        return false;
    }
    start.release();  // the thread's now
    return true;
}

DWORD WINAPI CWorker::ThreadProc(void *pParam) {
    HMODULE module = nullptr;
    {
        std::unique_ptr<CStart> start(static_cast<CStart *>(pParam));
        module = start->second;
        // Low I/O and CPU priority: the read of a long recording gives way
        // to the host playing from the same disk.
        ::SetThreadPriority(::GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN);
        Serve(*start->first);
    }
    // Never returns into this module, which may go the moment the reference
    // is given back.
    ::FreeLibraryAndExitThread(module, 0);
    return 0;
}

void CWorker::Serve(CShared &shared) {
    for (;;) {
        std::unique_ptr<CJob> job;
        {
            CExclusive hold(shared.m_Lock);
            if (shared.m_fStopping || shared.m_Queue.empty()) {
                shared.m_fServing = false;
                return;
            }
            job = std::move(shared.m_Queue.front());
            shared.m_Queue.pop_front();
            shared.m_pRunning = job->State();
        }
        try {
            job->Run(*job->State());
        } catch (...) {
            // Out of memory: the job's result is what Run had left.
        }
        CExclusive hold(shared.m_Lock);
        shared.m_pRunning.reset();
        if (shared.m_fStopping) {
            // The job goes once the lock is let go.
            shared.m_fServing = false;
            return;
        }
        if (job->State()->IsCancelled()) continue;
        shared.m_Done.push_back(std::move(job));
        // Posted under the lock: once Stop has taken it, no message goes to
        // a window that may be gone.
        if (shared.m_hwndTarget != nullptr)
            ::PostMessageW(shared.m_hwndTarget, shared.m_Message, 0, 0);
    }
}

void CWorker::ApplyNext() {
    std::unique_ptr<CJob> job;
    {
        CExclusive hold(m_pShared->m_Lock);
        if (m_pShared->m_Done.empty()) return;
        job = std::move(m_pShared->m_Done.front());
        m_pShared->m_Done.pop_front();
        if (!m_pShared->m_Done.empty() && m_pShared->m_hwndTarget != nullptr)
            ::PostMessageW(m_pShared->m_hwndTarget, m_pShared->m_Message, 0, 0);
    }
    if (job->State()->IsCancelled()) return;
    job->Apply();
}

// The thread's handle is not waited on: a thread that has left its jobs may
// be the one that unloads the module, waiting in the loader for the host's
// thread, which is this one.
bool CWorker::WaitForLeave(DWORD waitMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        {
            CExclusive hold(m_pShared->m_Lock);
            if (!m_pShared->m_fServing) return true;
            if (m_pShared->m_pRunning) m_pShared->m_pRunning->Cancel();
        }
        const DWORD waited = ::GetTickCount() - start;
        if (waited >= waitMs) return false;
        const DWORD slice = waitMs - waited < kCancelAgainMs ? waitMs - waited : kCancelAgainMs;
        ::WaitForSingleObject(m_hThread.get(), slice);
    }
}

bool CWorker::Stop(DWORD waitMs) {
    std::list<std::unique_ptr<CJob>> dropped, done;
    HWND hwndTarget = nullptr;
    UINT message = 0;
    {
        CExclusive hold(m_pShared->m_Lock);
        m_pShared->m_fStopping = true;
        hwndTarget = m_pShared->m_hwndTarget;
        message = m_pShared->m_Message;
        m_pShared->m_hwndTarget = nullptr;
        if (m_pShared->m_pRunning) m_pShared->m_pRunning->Cancel();
        for (const auto &job : m_pShared->m_Queue) job->State()->Cancel();
        dropped.swap(m_pShared->m_Queue);
        done.swap(m_pShared->m_Done);
    }
    const bool ended = WaitForLeave(waitMs);
    m_hThread.reset();
    // A thread let go keeps its queue, and the next job gets a fresh one.
    // Nothing is allocated when the thread has ended: the plug-in stops the
    // worker while it finalises, out of memory or not.
    if (!ended) {
        try {
            m_pShared = std::make_shared<CShared>();
        } catch (const std::bad_alloc &) {
            // The old queue stays stopped: jobs posted to it are dropped.
            return false;
        }
    }
    CExclusive hold(m_pShared->m_Lock);
    m_pShared->m_fStopping = false;
    m_pShared->m_hwndTarget = hwndTarget;
    m_pShared->m_Message = message;
    return ended;
}

bool CWorker::IsRunning() const {
    CExclusive hold(m_pShared->m_Lock);
    return m_pShared->m_fServing;
}

bool CWorker::IsBusy() const {
    CExclusive hold(m_pShared->m_Lock);
    return !m_pShared->m_Queue.empty() || m_pShared->m_pRunning != nullptr;
}
