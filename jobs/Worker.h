// The one thread that does the plug-in's long work, one job after another.
// Finished jobs wait until the host's thread is told, by a message posted to
// a window of its own, and applies them there (ApplyNext). The thread ends
// as soon as the queue is empty, and with it its reference on the module:
// an idle worker keeps nothing loaded, and the next job starts a new one.
#pragma once

#include <windows.h>

#include <memory>

#include "jobs/Job.h"
#include "win/Resource.h"

class CWorker {
public:
    // How long Stop waits for the thread by default.
    static constexpr DWORD kStopWaitMs = 1000;

    CWorker();
    virtual ~CWorker();
    CWorker(const CWorker &) = delete;
    CWorker &operator=(const CWorker &) = delete;

    // The window told, with message, that a job has finished.
    void SetTarget(HWND hwnd, UINT message);
    // Queues the job, starting the thread when none runs. False when the
    // thread cannot be started: the job is then dropped.
    bool Post(std::unique_ptr<CJob> job);
    // On the host's thread, for the target's message: applies the first
    // finished job and, when more wait, posts the message again. Nothing of
    // this object is touched once the job's Apply has begun, since Apply may
    // show a box in whose loop the plug-in is switched off or unloaded.
    void ApplyNext();
    // Cancels every job (a read under way as well), waits up to waitMs for
    // the thread to leave them and drops what was not applied. A thread that
    // does not leave in time is let go: it holds the module and its own share
    // of the queue, and ends by itself once its read returns. True when the
    // thread has left its jobs (or none ran); it then only gives back its
    // reference and ends.
    bool Stop(DWORD waitMs = kStopWaitMs);

    // A thread serves the queue.
    bool IsRunning() const;
    // Jobs queued or running, not counting those finished.
    bool IsBusy() const;

    // The queue, shared by this object and its thread.
    struct CShared;

private:
    static DWORD WINAPI ThreadProc(void *pParam);
    static void Serve(CShared &shared);
    // A thread for the queue; false when none can be started.
    bool StartThread();
    // Waits up to waitMs for the thread to leave its jobs, asking the job
    // under way to stop again now and then.
    bool WaitForLeave(DWORD waitMs);

    std::shared_ptr<CShared> m_pShared;
    win::unique_handle m_hThread;
};
