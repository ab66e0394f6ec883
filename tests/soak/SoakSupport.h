// What the long-running suites share: a seeded random source that replays the
// same walk from the same seed on every compiler, the run's sizes from the
// environment, a watchdog and crash reporter that name the seed and the step,
// and the process's resource counts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

// splitmix64: small, fast, and the same sequence everywhere, unlike the
// standard distributions whose results differ between libraries.
class CRandom {
public:
    explicit CRandom(uint64_t seed) : m_State(seed) {}
    uint64_t Next();
    DWORD Next32() { return static_cast<DWORD>(Next() >> 32); }
    // 0 to n - 1; n must be above 0.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    int Between(int lo, int hi) {
        return lo + static_cast<int>(Below(static_cast<uint32_t>(hi - lo + 1)));
    }
    // True in perMille cases out of 1000.
    bool Chance(uint32_t perMille) { return Below(1000) < perMille; }

private:
    uint64_t m_State;
};

// A size or seed from the environment; fallback when unset or unreadable.
// Decimal, or hexadecimal after "0x".
uint64_t EnvNumber(const wchar_t *name, uint64_t fallback);
bool EnvIsSet(const wchar_t *name);
// TAVREL_SOAK_SEED when set, otherwise a fresh seed for this run.
uint64_t RunSeed();
// The line that replays a run: the seed and the sizes it ran with (the
// sizes take part in the choices: the fault walk spreads its holds over its
// steps).
std::string ReplayLine(uint64_t seed, const std::string &sizes);

// The run's context for the watchdog and the crash reporter: what to print
// when the process dies or hangs before the test can say so itself.
void SetContext(const std::string &context);
void SetStep(const std::string &step);
std::string CurrentContext();

// Installs, once per process, an unhandled-exception filter that prints the
// context before the process ends: a crash inside the plug-in never reaches
// GoogleTest on this compiler.
void InstallCrashReporter();

// Ends the process with the context printed when a step outlasts its
// deadline, so a hang names its seed and step instead of running into the
// test runner's time-out.
class CWatchdog {
public:
    CWatchdog();
    virtual ~CWatchdog();
    CWatchdog(const CWatchdog &) = delete;
    CWatchdog &operator=(const CWatchdog &) = delete;

    void Arm(DWORD deadlineMs);
    void Disarm();

private:
    static DWORD WINAPI Run(LPVOID self);

    HANDLE m_hChanged;  // auto-reset: Arm, Disarm and the end wake the thread
    HANDLE m_hThread;
    volatile LONG m_Deadline;  // GetTickCount value; meaningful while armed
    volatile LONG m_Armed;
    volatile LONG m_Quit;
};

// Arms the watchdog for one scope.
class CStepDeadline {
public:
    CStepDeadline(CWatchdog &watchdog, DWORD deadlineMs) : m_Watchdog(watchdog) {
        m_Watchdog.Arm(deadlineMs);
    }
    virtual ~CStepDeadline() { m_Watchdog.Disarm(); }
    CStepDeadline(const CStepDeadline &) = delete;
    CStepDeadline &operator=(const CStepDeadline &) = delete;

private:
    CWatchdog &m_Watchdog;
};

// Counts of the process's kernel handles, GDI objects and USER objects, each
// from the first source that this platform shows to work: before a counter
// is used, it must see an object of its kind come and go.
struct ResourceCounts {
    long Handles;  // -1: no working source
    long Gdi;
    long User;
};

// The system makes a brush and a pen for each system colour the first time
// something draws with it, and loads each standard cursor and icon the first
// time it is shown (a resize that brings a window's border under the mouse
// pointer loads a sizing cursor), and keeps them for the process; which ones
// a walk needs first depends on timing. Making them all before the counts
// are taken keeps that out of the comparison.
void PrimeSystemCaches();

class CResourceMeter {
public:
    CResourceMeter();
    virtual ~CResourceMeter() {}

    ResourceCounts Take() const;
    // Which source each count comes from, for the test's output.
    std::string Describe() const;
    // One line per handle and GDI object, to show what a count that does not
    // come back consists of.
    std::vector<std::string> Inventory() const;
    bool HasHandles() const { return m_HandleSource != NONE; }
    bool HasGdi() const { return m_GdiSource != NONE; }
    bool HasUser() const { return m_UserSource != NONE; }

    enum Source { NONE, PROCESS_COUNT, HANDLE_SCAN, GUI_RESOURCES, GDI_INDEX_SCAN, THREAD_WINDOWS };

private:
    long Handles(Source source) const;
    long Gdi(Source source) const;
    long User(Source source) const;

    Source m_HandleSource;
    Source m_GdiSource;
    Source m_UserSource;
};

}  // namespace soak
