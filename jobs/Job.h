// A piece of long work for the worker: read on the worker's thread, its
// result applied on the host's thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "report/Progress.h"

// What a job shares with those who wait for it: how far it has come, and the
// request to stop. Either thread may hold it.
class CJobState : public CJobProgress {
public:
    bool Report(ULONGLONG done, ULONGLONG total) override {
        m_Total.store(total);
        m_Done.store(done);
        return !m_fCancelled.load();
    }
    bool Cancelled() const override { return m_fCancelled.load(); }
    // Under the lock, so that a cancel never meets a handle being closed.
    void Reading(HANDLE file) override {
        ::AcquireSRWLockExclusive(&m_Lock);
        m_hReading = file;
        if (file != nullptr && m_fCancelled.load()) ::CancelIoEx(file, nullptr);
        ::ReleaseSRWLockExclusive(&m_Lock);
    }
    // Also ends the read under way; called again, it ends one begun since.
    void Cancel() {
        ::AcquireSRWLockExclusive(&m_Lock);
        m_fCancelled.store(true);
        if (m_hReading != nullptr) ::CancelIoEx(m_hReading, nullptr);
        ::ReleaseSRWLockExclusive(&m_Lock);
    }
    bool IsCancelled() const { return m_fCancelled.load(); }
    // Thousandths of the work done, 0 before the first report.
    unsigned Permille() const {
        const ULONGLONG total = m_Total.load(), done = m_Done.load();
        if (total == 0) return 0;
        return static_cast<unsigned>((done >= total ? total : done) * 1000 / total);
    }

private:
    std::atomic<ULONGLONG> m_Done{0};
    std::atomic<ULONGLONG> m_Total{0};
    std::atomic<bool> m_fCancelled{false};
    SRWLOCK m_Lock = SRWLOCK_INIT;
    HANDLE m_hReading = nullptr;
};

class CJob {
public:
    CJob() : m_pState(std::make_shared<CJobState>()) {}
    virtual ~CJob() = default;
    CJob(const CJob &) = delete;
    CJob &operator=(const CJob &) = delete;

    // On the worker's thread. Reads files, and nothing of the plug-in's
    // state: no window, no hook, no session.
    virtual void Run(CJobProgress &progress) = 0;
    // On the host's thread, after Run, unless the job was cancelled. A job
    // that shows a box must touch nothing of the plug-in once it returns.
    virtual void Apply() = 0;

    const std::shared_ptr<CJobState> &State() const { return m_pState; }

private:
    std::shared_ptr<CJobState> m_pState;
};
