// Timing, message pumping and the table that the benchmark programs share.
//
// These machines are too noisy for absolute times, so every figure sits
// beside a floor: the least the platform itself needs for the same work,
// measured in the same run, in turns with the figure. The ratio of the two is
// what a goal names.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// The quick form ("--quick"): fewer turns, and a row fails only past twice
// its goal, so that a shared machine's noise does not fail it while a
// regression of the kind that multiplies a cost still does.
inline bool g_Quick = false;

inline void ReadArguments(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--quick") g_Quick = true;
}

// The turns of a row: runs, or about a quarter of them (3 at the least) in
// the quick form.
inline int Turns(int runs) { return g_Quick ? std::max(3, runs / 4) : runs; }

// The ratio past which a row with this goal fails.
inline double Limit(double goal) { return g_Quick ? 2.0 * goal : goal; }

inline double NowMs() {
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0) ::QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Delivers what is waiting, painting included.
inline void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One timed piece of work; before runs first and is not timed.
struct Work {
    std::function<void()> Before;
    std::function<void()> Run;
};

inline double TimeOnce(const Work &work) {
    if (work.Before) work.Before();
    const double start = NowMs();
    work.Run();
    return NowMs() - start;
}

struct Pair {
    double Figure;
    double Floor;
};

// Medians of runs samples of each (Turns(runs) in the quick form), taken in turns after one untimed
// round, so that both see the same machine.
inline Pair TimeInTurns(int runs, const Work &figure, const Work &floor) {
    TimeOnce(figure);
    TimeOnce(floor);
    std::vector<double> figures, floors;
    for (int i = 0; i < Turns(runs); ++i) {
        figures.push_back(TimeOnce(figure));
        floors.push_back(TimeOnce(floor));
    }
    return Pair{Median(figures), Median(floors)};
}

// A table row: goal is the highest ratio allowed, 0 when the row has none.
struct Row {
    std::string Name;
    int Chapters;
    Pair Times;
    double Goal;
    std::string FloorName;
};

inline double Ratio(const Pair &times) {
    return times.Floor > 0 ? times.Figure / times.Floor : 0.0;
}

// Prints the rows; true when every goal is met (in the quick form: no row
// is past twice its goal).
inline bool PrintTable(const std::vector<Row> &rows) {
    std::printf("%-44s %8s %11s %11s %8s  %-14s %s\n", "", "chapters", "figure ms", "floor ms",
                "ratio", "goal", "floor");
    bool allMet = true;
    for (const Row &row : rows) {
        const double ratio = Ratio(row.Times);
        char goal[32] = "";
        if (row.Goal > 0) {
            const bool met = ratio <= Limit(row.Goal);
            allMet = allMet && met;
            std::snprintf(goal, sizeof(goal), "<= %.2fx %s", Limit(row.Goal),
                          met ? "met" : "MISSED");
        }
        std::printf("%-44s %8d %11.3f %11.3f %7.2fx  %-14s %s\n", row.Name.c_str(), row.Chapters,
                    row.Times.Figure, row.Times.Floor, ratio, goal, row.FloorName.c_str());
    }
    return allMet;
}

// For the row of this name at small and at ten times small chapters: how much
// longer the larger takes, against the goal of at most ten times. A row that
// is missing counts as met.
inline bool PrintScaling(const std::vector<Row> &rows, const std::string &name, int small) {
    const Row *lo = nullptr, *hi = nullptr;
    for (const Row &row : rows) {
        if (row.Name != name) continue;
        if (row.Chapters == small) lo = &row;
        if (row.Chapters == small * 10) hi = &row;
    }
    if (lo == nullptr || hi == nullptr || lo->Times.Figure <= 0) return true;
    const double growth = hi->Times.Figure / lo->Times.Figure;
    const bool met = growth <= Limit(10.0);
    std::printf("%s: %d -> %d chapters costs %.1fx the time (goal <= %.0fx: %s)\n", name.c_str(),
                small, small * 10, growth, Limit(10.0), met ? "met" : "MISSED");
    return met;
}

}  // namespace bench
