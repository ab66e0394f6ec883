// For tests of the plug-in's background work: recordings with a real clock on
// disk, long chapter lists, the process's thread and handle counts, a loop
// that runs until something holds, and a driver of modal dialogs.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// A transport stream of intervals PCR intervals, each of packetsPerInterval
// 188-byte packets starting with a PCR, msPerInterval apart, the clock
// starting at an hour.
bool WriteClockStream(const std::wstring &path, ULONGLONG intervals, DWORD packetsPerInterval,
                      DWORD msPerInterval);
// An OGM list of count chapters, stepMs apart from firstMs on.
std::string OgmList(int count, DWORD firstMs, DWORD stepMs);

// The threads of this process, and its handles (by GetProcessHandleCount,
// or where that reports 0, by a scan of handle values).
long ThreadCount();
long HandleCount();

// Where a loaded module's image lies, so that its threads can be counted
// after it has gone.
struct ModuleRange {
    ULONG_PTR Base;
    ULONG_PTR Size;
};
ModuleRange RangeOf(HMODULE module);
// The threads of this process that started at an address inside range: a
// module's own threads, whichever of its functions they run. Under Wine a
// thread made but not yet running shows no start address.
long ThreadsStartedIn(const ModuleRange &range);
// Whether the image is still mapped there, asked without the loader's lock,
// which a thread unloading it may hold while it waits for this one.
bool IsMapped(const ModuleRange &range);
// Delivers this thread's messages until the module's threads have ended and
// its image is gone; false when they had not after timeoutMs.
bool PumpUntilGone(const ModuleRange &range, DWORD timeoutMs);

// Delivers this thread's messages until done() holds or timeoutMs has
// passed; true when it held.
bool PumpUntil(const std::function<bool()> &done, DWORD timeoutMs);
// Delivers this thread's messages for ms.
void PumpFor(DWORD ms);
// Waits until done() holds or timeoutMs has passed, delivering no message:
// a finished job's outcome then stays in the queue, as while the host's
// thread is busy elsewhere. True when it held.
bool WaitUntil(const std::function<bool()> &done, DWORD timeoutMs);

// The wait before each read of CSlowReads: a 361 MB stream then takes some
// 1.7 s in 2 MiB reads.
const DWORD kSlowReadMs = 10;

// While it lives, each ReadFile that module makes on another thread than
// the one that made it waits ms first: the worker's reads of a recording
// then last long enough to be seen under way, cancelled and stopped, however
// fast the disk and the clock are; the host's thread reads at full speed.
// Put back when it goes, unless module was unloaded (which undoes it).
// One at a time.
class CSlowReads {
public:
    CSlowReads(HMODULE module, DWORD ms);
    virtual ~CSlowReads();
    CSlowReads(const CSlowReads &) = delete;
    CSlowReads &operator=(const CSlowReads &) = delete;
    bool Installed() const { return m_fInstalled; }

private:
    HMODULE m_Module;
    bool m_fInstalled;
};

// While it lives, each ReadFile that module makes on another thread than
// the one that made it hangs, as on a disk or a share that does not answer,
// until the module cancels it with CancelIoEx (when cancelsEnd: it then
// fails with ERROR_OPERATION_ABORTED, as Windows ends such a read; Wine
// cannot cancel a read of a file) or Release lets it read. Put back when it
// goes, after releasing every read, unless module was unloaded. One at a
// time, and not with CSlowReads.
class CStuckReads {
public:
    CStuckReads(HMODULE module, bool cancelsEnd);
    virtual ~CStuckReads();
    CStuckReads(const CStuckReads &) = delete;
    CStuckReads &operator=(const CStuckReads &) = delete;
    bool Installed() const { return m_fInstalled; }
    // Reads hanging now, and the module's cancels so far.
    long Hanging() const;
    long Cancels() const;
    void Release();

private:
    HMODULE m_Module;
    bool m_fInstalled;
};

// Whether a DLL of that path is mapped in this process.
bool IsModuleLoaded(const std::wstring &path);

// The windows of this thread owned by owner whose caption is caption, and
// the text they show (each one's static and edit controls).
std::vector<HWND> OwnedWindowsCaptioned(HWND owner, const std::wstring &caption);
std::wstring WindowTexts(HWND window);

// While it lives, each dialog made on this thread and owned by owner is
// handed to act once its modal loop runs.
class CModalDriver {
public:
    CModalDriver(HWND owner, std::function<void(HWND)> act);
    virtual ~CModalDriver();
    CModalDriver(const CModalDriver &) = delete;
    CModalDriver &operator=(const CModalDriver &) = delete;
    int Count() const { return m_Count; }

private:
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND m_Owner;
    std::function<void(HWND)> m_Act;
    HHOOK m_hHook;
    HWND m_hReceiver;
    int m_Count;
    static CModalDriver *s_pActive;
};

}  // namespace testing_support
