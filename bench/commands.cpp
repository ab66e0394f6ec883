// The commands timed through the real DLL's event handler in the test
// host, with the stand-in driver idle (it never holds its mutex, so no wait
// is counted), each beside its floor measured in the same run:
//  - a command with an unchanged file name: the driver's mutex held three
//    times and its event set, as the command does;
//  - the first command after a change of file, which loads the chapter file:
//    that, and one plain read of the file with one pass over its bytes.
// (bench/dialogs.cpp: the commands that show and hide the dialogs.)
//
// Goals at 10,000 and 100,000 chapters: a command with an unchanged name at
// most 1.5 times its floor, the load at most 3 times; ten times the chapters
// costing at most ten times the time. "--quick": fewer turns, failing only
// past twice a goal. The program exits with 1 when a goal is missed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/Floors.h"
#include "bench/HostBench.h"

using bench::CBench;
using bench::ChapterPosition;

namespace {

bool HasGoal(int n) { return n >= 10000; }

}  // namespace

int main(int argc, char **argv) {
    bench::ReadArguments(argc, argv);
    CBench bench;
    if (!bench.Ok()) {
        std::printf("could not load the plug-in or start the driver\n");
        return 1;
    }
    const int sizes[] = {10, 1000, 10000, 100000};
    for (int n : sizes) {
        const std::wstring name = L"rec" + std::to_wstring(n);
        if (!bench.WriteChapters(name + L"a", n) || !bench.WriteChapters(name + L"b", n)) {
            std::printf("could not write the chapter files\n");
            return 1;
        }
    }

    const bench::CDriverHolds holds(::GetCurrentProcessId());
    if (!holds.Ok()) {
        std::printf("could not open the driver's mutex and event\n");
        return 1;
    }
    const char kHolds[] = "3 mutex holds + signal";
    const bench::Work holdsFloor = {nullptr, [&] { holds.Run(); }};
    auto goal = [](int n, double ratio) { return HasGoal(n) ? ratio : 0.0; };

    std::vector<bench::Row> rows;
    for (int n : sizes) {
        const std::wstring a = L"rec" + std::to_wstring(n) + L"a";
        const std::wstring b = L"rec" + std::to_wstring(n) + L"b";
        const ULONGLONG first = ChapterPosition(0), last = ChapterPosition(n - 1);

        // Worst case: the chapter found is the last in the list.
        bench.Play(a);
        bench.Command(1);  // loads the file
        rows.push_back(
            {"next, name unchanged", n,
             bench::TimeInTurns(301, bench.CommandWork(1, [&] { bench.At(last - 1); }), holdsFloor),
             goal(n, 1.5), kHolds});

        // Within five seconds of the last previous command: one step back
        // by index, from the last chapter.
        bench.Command(2);
        rows.push_back({"previous, name unchanged, by index", n,
                        bench::TimeInTurns(301,
                                           bench.CommandWork(2,
                                                             [&] {
                                                                 bench.At(last - 1);
                                                                 bench.Command(1);
                                                             }),
                                           holdsFloor),
                        goal(n, 1.5), kHolds});

        // The first previous command of a plug-in object searches by
        // position; the chapter found is the first in the list.
        rows.push_back({"previous, name unchanged, by position", n,
                        bench::TimeInTurns(n >= 100000  ? 7
                                           : n >= 10000 ? 15
                                                        : 31,
                                           bench.CommandWork(2,
                                                             [&] {
                                                                 bench.Restart();
                                                                 bench.Play(a);
                                                                 bench.Command(1);
                                                                 bench.At(first + 1);
                                                             }),
                                           holdsFloor),
                        goal(n, 1.5), kHolds});

        // Each command sees the other name and loads its chapter file.
        int turn = 0;
        const std::wstring path = bench.ChapterPath(a);
        const bench::Work loadFloor = {nullptr, [&] {
                                           holds.Run();
                                           bench::ReadAndPass(path);
                                       }};
        rows.push_back({"next, first after a file change", n,
                        bench::TimeInTurns(n >= 100000  ? 11
                                           : n >= 10000 ? 31
                                                        : 101,
                                           bench.CommandWork(1,
                                                             [&] {
                                                                 bench.Play(++turn % 2 ? b : a);
                                                                 bench.At(0);
                                                             }),
                                           loadFloor),
                        goal(n, 3.0), "3 holds + signal + read + one pass"});
    }

    bool met = bench::PrintTable(rows);
    std::printf("\n");
    for (const char *name :
         {"next, name unchanged", "previous, name unchanged, by index",
          "previous, name unchanged, by position", "next, first after a file change"})
        for (int small : {1000, 10000}) met = bench::PrintScaling(rows, name, small) && met;
    std::printf(met ? "all goals met\n" : "a goal was missed\n");
    return met ? 0 : 1;
}
