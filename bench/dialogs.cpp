// The dialogs as the host meets them: the plug-in in the test host, its
// commands showing and hiding the edit and the select dialog, which read the
// recording's chapter file through the commands that own them, and 保存 in
// the edit dialog. Each row beside its floor, measured in the same run, in
// turns with it:
// The painting that a command leaves for the message loop is not timed (it
// is the same for any number of chapters: the rows in view).
//  - show (the command): one load of the same chapter file and the
//    same command for a recording without chapters;
//  - hide (the command): the same command hiding the dialog of a
//    recording without chapters;
//  - save (保存, which writes the file, reads it back and hides): one write
//    of the same bytes with its flush and the replace of a file by it, one
//    load of the chapter file, and キャンセル hiding the dialog of a recording
//    without chapters;
//  - a hostile chapter file (a Count of 2,147,483,647 and nothing behind it)
//    shown and hidden: one load of it and showing and hiding the dialog of a
//    recording without chapters.
//
// Memory: with both dialogs shown on a file of 100,000 chapters with titles
// of 80 characters, the process holds at most 1.5 times the file's size more
// than with both hidden on a recording without chapters.
//
// Goals at 10,000 and 100,000 chapters: show at most 1.25 times its floor,
// hide at most 1.25 times, save at most 1.5 times, the hostile file at most
// 1.25 times; ten times the chapters costing at most ten times the time.
// "--quick": fewer turns, failing only past twice a goal. The program exits
// with 1 when a goal is missed.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/Floors.h"
#include "bench/HostBench.h"
#include "chapter/ChapterFile.h"

using bench::CBench;

namespace {

const double kShowGoal = 1.25, kHideGoal = 1.25, kSaveGoal = 1.5;
const wchar_t kEmpty[] = L"empty";
const wchar_t kHostile[] = L"hostile";

int RunsFor(int chapters) { return chapters >= 100000 ? 7 : 11; }

const char *DialogName(int id) { return id == 3 ? "the edit dialog" : "the select dialog"; }

class CDialogRows {
public:
    CDialogRows(CBench &bench, std::vector<bench::Row> &rows) : m_Bench(bench), m_Rows(rows) {}

    // The command's work, the dialog of command id hidden or shown first
    // for the recording name.
    bench::Work Toggle(int id, const std::wstring &name, bool shownBefore,
                       const std::function<void()> &alsoTimed = nullptr) {
        return bench::Work{[this, id, name, shownBefore] {
                               m_Bench.Follow(name);
                               m_Bench.SetShown(id, shownBefore);
                               bench::Pump();
                           },
                           [this, id, alsoTimed] {
                               if (alsoTimed) alsoTimed();
                               m_Bench.Host().Command(id);
                           }};
    }

    void ShowAndHide(int id, const std::wstring &name, int n) {
        const std::wstring path = m_Bench.ChapterPath(name);
        const auto load = [path] { CChapterData::Load(path); };
        m_Rows.push_back({std::string("show ") + DialogName(id), n,
                          bench::TimeInTurns(RunsFor(n), Toggle(id, name, false),
                                             Toggle(id, kEmpty, false, load)),
                          kShowGoal, "load + the command, no chapters"});
        m_Rows.push_back(
            {std::string("hide ") + DialogName(id), n,
             bench::TimeInTurns(RunsFor(n), Toggle(id, name, true), Toggle(id, kEmpty, true)),
             kHideGoal, "the command, no chapters"});
    }

    void Save(const std::wstring &name, int n) {
        const std::wstring path = m_Bench.ChapterPath(name);
        const std::unique_ptr<CChapterData> chapters = CChapterData::Load(path);
        const std::wstring bytes = CChapterFile::Format(*chapters);
        const std::wstring scratch = m_Bench.Folder() + L"\\scratch.ini";
        m_Bench.AddFile(scratch);
        const bench::Work save = {[this, name] {
                                      m_Bench.Follow(name);
                                      m_Bench.SetShown(3, true);
                                      bench::Pump();
                                  },
                                  [this] { CBench::Press(m_Bench.DialogWindow(3), IDOK); }};
        const bench::Work floor = {[this] {
                                       m_Bench.Follow(kEmpty);
                                       m_Bench.SetShown(3, true);
                                       bench::Pump();
                                   },
                                   [this, &bytes, scratch, path] {
                                       bench::WriteAndReplace(bytes, scratch + L".tmp", scratch);
                                       CChapterData::Load(path);
                                       CBench::Press(m_Bench.DialogWindow(3), IDCANCEL);
                                   }};
        m_Rows.push_back({"save the edit dialog", n, bench::TimeInTurns(RunsFor(n), save, floor),
                          kSaveGoal, "write + flush + replace + load + hide, no chapters"});
    }

    // Shown and hidden in one piece: the file holds no chapter to read, and
    // what its Count claims must cost no more than the limit's empty rows.
    void Hostile(int id) {
        const std::wstring path = m_Bench.ChapterPath(kHostile);
        const bench::Work both = {[this, id] {
                                      m_Bench.Follow(kHostile);
                                      m_Bench.SetShown(id, false);
                                      bench::Pump();
                                  },
                                  [this, id] {
                                      m_Bench.Host().Command(id);
                                      m_Bench.Host().Command(id);
                                  }};
        const bench::Work floor = {[this, id] {
                                       m_Bench.Follow(kEmpty);
                                       m_Bench.SetShown(id, false);
                                       bench::Pump();
                                   },
                                   [this, id, path] {
                                       CChapterData::Load(path);
                                       m_Bench.Host().Command(id);
                                       m_Bench.Host().Command(id);
                                   }};
        m_Rows.push_back({std::string("show + hide ") + DialogName(id) + ", Count 2147483647", 0,
                          bench::TimeInTurns(11, both, floor), kShowGoal,
                          "load + show + hide, no chapters"});
    }

private:
    CBench &m_Bench;
    std::vector<bench::Row> &m_Rows;
};

// The process's private bytes, committed for it alone: summed over its
// address space, as Wine's GetProcessMemoryInfo gives no private usage.
double PrivateMegabytes() {
    double bytes = 0;
    MEMORY_BASIC_INFORMATION region = {};
    for (const char *at = nullptr; ::VirtualQuery(at, &region, sizeof(region)) == sizeof(region);
         at = static_cast<const char *>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            bytes += static_cast<double>(region.RegionSize);
        if (static_cast<const char *>(region.BaseAddress) + region.RegionSize < at) break;
    }
    return bytes / (1024.0 * 1024.0);
}

// Both dialogs shown on a file of 100,000 chapters with titles of 80
// characters (about 31 MB): what the process holds then beyond what it held
// with both hidden on a recording without chapters, against the file's size.
bool MeasureMemory(CBench &bench) {
    const wchar_t kName[] = L"titles80";
    if (!bench.WriteChapters(kName, 100000, 80)) {
        std::printf("could not write the chapter file\n");
        return false;
    }
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ::GetFileAttributesExW(bench.ChapterPath(kName).c_str(), GetFileExInfoStandard, &data);
    const double file = static_cast<double>(data.nFileSizeLow) / (1024.0 * 1024.0);
    bench.Follow(kEmpty);
    bench.SetShown(3, false);
    bench.SetShown(4, false);
    const double before = PrivateMegabytes();
    bench.Follow(kName);
    bench.Command(3);
    bench.Command(4);
    const double shown = PrivateMegabytes() - before;
    bench.Command(3);
    bench.Command(4);
    const double ratio = shown / file;
    const bool met = ratio <= bench::Limit(1.5);
    std::printf(
        "both dialogs shown on 100000 chapters: %.1f MB private beside a file of %.1f MB: "
        "%.2fx (goal <= %.2fx: %s)\n",
        shown, file, ratio, bench::Limit(1.5), met ? "met" : "MISSED");
    return met;
}

}  // namespace

int main(int argc, char **argv) {
    bench::ReadArguments(argc, argv);
    CBench bench;
    if (!bench.Ok()) {
        std::printf("could not load the plug-in or start the driver\n");
        return 1;
    }
    const int sizes[] = {10000, 100000};
    for (int n : sizes) {
        if (!bench.WriteChapters(L"rec" + std::to_wstring(n), n)) {
            std::printf("could not write the chapter files\n");
            return 1;
        }
    }
    // UTF-16LE with its mark, as the plug-in writes its files.
    const std::wstring hostileText = L"\xFEFF[Settings]\r\nCount=2147483647\r\n";
    const std::string hostile(reinterpret_cast<const char *>(hostileText.data()),
                              hostileText.size() * sizeof(wchar_t));
    if (!bench.WriteFileOf(kHostile, hostile)) {
        std::printf("could not write the hostile chapter file\n");
        return 1;
    }
    std::vector<bench::Row> rows;
    CDialogRows dialogs(bench, rows);
    for (int n : sizes) {
        const std::wstring name = L"rec" + std::to_wstring(n);
        for (int id : {3, 4}) dialogs.ShowAndHide(id, name, n);
        dialogs.Save(name, n);
    }
    for (int id : {3, 4}) dialogs.Hostile(id);
    bench.SetShown(3, false);

    bool met = bench::PrintTable(rows);
    std::printf("\n");
    met = MeasureMemory(bench) && met;
    for (const char *name :
         {"show the edit dialog", "hide the edit dialog", "show the select dialog",
          "hide the select dialog", "save the edit dialog"})
        met = bench::PrintScaling(rows, name, 10000) && met;
    std::printf(met ? "all goals met\n" : "a goal was missed\n");
    return met ? 0 : 1;
}
