// The idle cost of the watch on playback through the real DLL in the test
// host, a recording playing at a steady rate with a commercial twenty
// minutes away: with chapter skip on (the figure) against the same watch
// with it off (the floor, the watch as it was before chapters were skipped),
// measured in turns in the same run:
//  - the driver's mutex held per minute: the holds of one turn (the plug-in's
//    ReleaseMutex calls, counted in its imports) times the turns a minute
//    that the period of its timer makes;
//  - the host's time per minute in the watch: one turn's time (a median)
//    times those turns.
// Goal: at most 1.1 times the floor for both. "--quick": fewer turns,
// failing only past twice the goal. Exits with 1 when a goal is missed.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/HostBench.h"
#include "support/ImportSpy.h"

using bench::CBench;

namespace {

const WCHAR kWindowClass[] = L"Tavrel_Chapter Plugin Window";
const UINT_PTR kWatchTimer = 1;
const DWORD kRate = 2000000;
const int kTurnsPerSample = 100;

volatile LONG g_Releases = 0;
volatile UINT g_Period = 0;
BOOL(WINAPI *g_ReleaseMutex)(HANDLE) = nullptr;
UINT_PTR(WINAPI *g_SetTimer)(HWND, UINT_PTR, UINT, TIMERPROC) = nullptr;

BOOL WINAPI CountedReleaseMutex(HANDLE mutex) {
    ::InterlockedIncrement(&g_Releases);
    return g_ReleaseMutex(mutex);
}

UINT_PTR WINAPI WatchedSetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (id == kWatchTimer) g_Period = elapse;
    return g_SetTimer(hwnd, id, elapse, proc);
}

HWND PluginWindow() { return ::FindWindowExW(HWND_MESSAGE, nullptr, kWindowClass, nullptr); }

// A recording of two hours: the programme, a commercial at 20 min, the
// programme again at 22 min.
bool WriteRecordingChapters(CBench &bench, const std::wstring &name) {
    CChapterData chapters;
    const struct {
        DWORD ms;
        const wchar_t *title;
    } marks[] = {{0, L"本編"}, {20 * 60000, L"CM"}, {22 * 60000, L"本編"}, {90 * 60000, L"予告"}};
    for (const auto &mark : marks) {
        const ULONGLONG position = static_cast<ULONGLONG>(mark.ms) * (kRate / 1000);
        std::wstring title = mark.title;
        chapters.Add(static_cast<DWORD>(position), static_cast<DWORD>(position >> 32), mark.ms,
                     title.c_str(), title.size());
    }
    const std::wstring path = bench.ChapterPath(name);
    bench.AddFile(path);
    return chapters.Save(path);
}

struct CWatchCost {
    double TurnMs;
    double HoldsPerTurn;
    UINT Period;
};

class CWatchBench {
public:
    explicit CWatchBench(CBench &bench) : m_Bench(bench) {}

    // Skipping on or off by the plug-in's own command, the watch then left
    // to run on its timer for a while, so that its period is the one in
    // force while nothing is near.
    void SetSkip(bool on) {
        if (m_fSkip != on) m_Bench.Command(7);
        m_fSkip = on;
        const double until = bench::NowMs() + 1200;
        while (bench::NowMs() < until) {
            bench::Pump();
            ::Sleep(5);
        }
    }
    // kTurnsPerSample turns, as the timer runs them.
    void Turns() {
        const HWND window = PluginWindow();
        for (int i = 0; i < kTurnsPerSample; ++i) ::SendMessageW(window, WM_TIMER, kWatchTimer, 0);
    }
    double HoldsPerTurn() {
        const LONG before = g_Releases;
        Turns();
        return static_cast<double>(g_Releases - before) / kTurnsPerSample;
    }

private:
    CBench &m_Bench;
    bool m_fSkip = false;
};

}  // namespace

int main(int argc, char **argv) {
    bench::ReadArguments(argc, argv);
    CBench bench;
    if (!bench.Ok()) {
        std::printf("could not load the plug-in or start the driver\n");
        return 1;
    }
    const HMODULE module = bench.Host().Module();
    if (!testing_support::ReplaceImport(module, "kernel32.dll", "ReleaseMutex",
                                        &CountedReleaseMutex, &g_ReleaseMutex) ||
        !testing_support::ReplaceImport(module, "user32.dll", "SetTimer", &WatchedSetTimer,
                                        &g_SetTimer)) {
        std::printf("could not watch the plug-in's imports\n");
        return 1;
    }
    // Enabled again, so that the timer it sets is seen.
    bench.Host().Enable(false);
    if (bench.Host().Enable(true) != 1 || !WriteRecordingChapters(bench, L"programme")) {
        std::printf("could not start the plug-in or write the chapters\n");
        return 1;
    }
    bench.Play(L"programme");
    bench.At(0);
    if (!bench.Driver().Play(kRate) || PluginWindow() == nullptr) {
        std::printf("could not play or find the plug-in's window\n");
        return 1;
    }

    CWatchBench watch(bench);
    CWatchCost on = {}, off = {};
    const bench::Work onWork = {[&] { watch.SetSkip(true); }, [&] { watch.Turns(); }};
    const bench::Work offWork = {[&] { watch.SetSkip(false); }, [&] { watch.Turns(); }};
    const bench::Pair turns = bench::TimeInTurns(9, onWork, offWork);
    watch.SetSkip(true);
    on.HoldsPerTurn = watch.HoldsPerTurn();
    on.Period = g_Period;
    watch.SetSkip(false);
    off.HoldsPerTurn = watch.HoldsPerTurn();
    off.Period = g_Period;
    on.TurnMs = turns.Figure / kTurnsPerSample;
    off.TurnMs = turns.Floor / kTurnsPerSample;
    bench.Driver().Play(0);
    if (on.Period == 0 || off.Period == 0) {
        std::printf("the watch's timer was not seen\n");
        return 1;
    }

    auto perMinute = [](double perTurn, UINT period) { return perTurn * 60000.0 / period; };
    std::vector<bench::Row> rows = {
        {"watch, driver mutex holds a minute (count)", 4,
         bench::Pair{perMinute(on.HoldsPerTurn, on.Period),
                     perMinute(off.HoldsPerTurn, off.Period)},
         1.1, "the watch with skip off"},
        {"watch, host's time in it a minute", 4,
         bench::Pair{perMinute(on.TurnMs, on.Period), perMinute(off.TurnMs, off.Period)}, 1.1,
         "the watch with skip off"},
    };
    std::printf("timer period: %u ms with skip on, %u ms off; one turn %.4f ms and %.4f ms\n",
                on.Period, off.Period, on.TurnMs, off.TurnMs);
    const bool met = bench::PrintTable(rows);
    std::printf(met ? "all goals met\n" : "a goal was missed\n");
    return met ? 0 : 1;
}
