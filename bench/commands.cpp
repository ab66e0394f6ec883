// The four commands' own work inside the plug-in, timed through the real
// DLL's event handler in the test host, with the stand-in driver idle (it
// never holds its mutex, so no wait is counted). Prints one table of medians.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "chapter/ChapterData.h"
#include "fakedriver/FakeDriver.h"
#include "testhost/TestHost.h"

using bench::NowMs;
using bench::Median;
using bench::Pump;

namespace {

const double kGoalMs = 1.0;
const int kGoalChapters = 10000;
const ULONGLONG kSpacing = 2096952;  // chapters 11,154 packets apart

ULONGLONG ChapterPosition(int index) { return static_cast<ULONGLONG>(index + 1) * kSpacing; }

struct Row {
    std::string Name;
    int Chapters;
    std::vector<double> Times;
};

class CBench {
public:
    CBench() : m_Ok(false) {
        WCHAR temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        m_Folder = std::wstring(temp) + L"bench_commands_" + std::to_wstring(::GetCurrentProcessId());
        const std::wstring built = CTestHost::FindBuiltPlugin();
        if (built.empty() || !m_Host.Load(built, m_Folder)) return;
        m_PluginPath = m_Host.PluginPath();
        m_Driver.SetServing(false);
        m_Ok = m_Driver.Create() && Start();
    }
    virtual ~CBench() {
        m_Host.Finalize();
        m_Host.Unload();
        m_Driver.Destroy();
        for (const std::wstring &file : m_Files) ::DeleteFileW(file.c_str());
        ::RemoveDirectoryW((m_Folder + L"\\Chapter").c_str());
        ::DeleteFileW(m_PluginPath.c_str());
        ::RemoveDirectoryW(m_Folder.c_str());
    }
    bool Ok() const { return m_Ok; }

    // A chapter file of count chapters for the recording D:\rec\<name>.ts.
    bool WriteChapters(const std::wstring &name, int count) {
        CChapterData chapters;
        for (int i = 0; i < count; ++i) {
            CChapterInfo info;
            info.m_PosLow = static_cast<DWORD>(ChapterPosition(i));
            info.m_PosHigh = static_cast<DWORD>(ChapterPosition(i) >> 32);
            info.m_Time = static_cast<DWORD>(i) * 30000u;
            info.m_Text = L"チャプター " + std::to_wstring(i + 1);
            chapters.Add(info);
        }
        const std::wstring path = m_Folder + L"\\Chapter\\" + name + L".ini";
        m_Files.push_back(path);
        return chapters.Save(path);
    }

    void Play(const std::wstring &name) { m_Driver.SetFileName(L"D:\\rec\\" + name + L".ts"); }
    void At(ULONGLONG position) {
        m_Driver.SetPosition(static_cast<DWORD>(position), static_cast<DWORD>(position >> 32));
    }
    void Command(int id) {
        m_Host.Command(id);
        Pump();
    }
    // A fresh plug-in object: its five-second window starts closed.
    bool Restart() {
        m_Host.Finalize();
        m_Host.Unload();
        return m_Host.LoadInPlace(m_PluginPath) && Start();
    }

    // Times one command, after setUp (not timed); the painting the command
    // leaves for the message loop is not the command's work and is not timed.
    Row Measure(const std::string &name, int chapters, int samples, int id, const std::function<void()> &setUp) {
        Row row = {name, chapters, std::vector<double>()};
        for (int i = 0; i < samples; ++i) {
            if (setUp) setUp();
            Pump();
            const double start = NowMs();
            m_Host.Command(id);
            row.Times.push_back(NowMs() - start);
            Pump();
        }
        return row;
    }

private:
    bool Start() { return m_Host.Initialize() == TRUE && m_Host.Enable(true) == 1; }

    bool m_Ok;
    std::wstring m_Folder;
    std::wstring m_PluginPath;
    std::vector<std::wstring> m_Files;
    CTestHost m_Host;
    CFakeDriver m_Driver;
};

}  // namespace

int main() {
    CBench bench;
    if (!bench.Ok()) {
        std::printf("could not load the plug-in or start the driver\n");
        return 1;
    }
    const int sizes[] = {10, 1000, 10000};
    for (int n : sizes) {
        const std::wstring name = L"rec" + std::to_wstring(n);
        if (!bench.WriteChapters(name + L"a", n) || !bench.WriteChapters(name + L"b", n)) {
            std::printf("could not write the chapter files\n");
            return 1;
        }
    }

    std::vector<Row> rows;
    for (int n : sizes) {
        const std::wstring a = L"rec" + std::to_wstring(n) + L"a";
        const std::wstring b = L"rec" + std::to_wstring(n) + L"b";
        const ULONGLONG first = ChapterPosition(0), last = ChapterPosition(n - 1);

        // Worst case: the chapter found is the last in the list.
        bench.Play(a);
        bench.Command(1);  // loads the file
        rows.push_back(bench.Measure("next, name unchanged", n, 301, 1, [&] { bench.At(last - 1); }));

        // Within five seconds of the last previous command: one step back
        // by index, from the last chapter.
        bench.Command(2);
        rows.push_back(bench.Measure("previous, name unchanged, by index", n, 301, 2, [&] {
            bench.At(last - 1);
            bench.Command(1);
        }));

        // The first previous command of a plug-in object searches by
        // position; the chapter found is the first in the list.
        rows.push_back(bench.Measure("previous, name unchanged, by position", n, n >= 10000 ? 15 : 31, 2, [&] {
            bench.Restart();
            bench.Play(a);
            bench.Command(1);
            bench.At(first + 1);
        }));

        // Each command sees the other name and loads its chapter file.
        int turn = 0;
        rows.push_back(bench.Measure("next, first after a file change", n, n >= 10000 ? 31 : 101, 1, [&] {
            bench.Play(++turn % 2 ? b : a);
            bench.At(0);
        }));
    }

    // Showing a dialog loads the chapter file and fills the list; the next
    // command hides it again.
    bench.Play(L"rec1000a");
    bench.Command(1);
    rows.push_back(bench.Measure("show the edit dialog", 1000, 21, 3, [&] { bench.Command(3); }));
    bench.Command(3);
    rows.push_back(bench.Measure("show the select dialog", 1000, 21, 4, [&] { bench.Command(4); }));
    bench.Command(4);

    std::printf("%-40s %9s %10s %10s %10s %8s\n", "command", "chapters", "median ms", "min ms", "max ms", "samples");
    bool goalMet = true;
    for (const Row &row : rows) {
        const double median = Median(row.Times);
        const double lo = *std::min_element(row.Times.begin(), row.Times.end());
        const double hi = *std::max_element(row.Times.begin(), row.Times.end());
        std::printf("%-40s %9d %10.3f %10.3f %10.3f %8u\n", row.Name.c_str(), row.Chapters, median, lo, hi,
                    static_cast<unsigned>(row.Times.size()));
        if (row.Chapters == kGoalChapters && row.Name.find("name unchanged") != std::string::npos)
            goalMet = goalMet && median < kGoalMs;
    }
    std::printf("goal: under %.0f ms a command at %d chapters with an unchanged name: %s\n", kGoalMs, kGoalChapters,
                goalMet ? "met" : "MISSED");
    return 0;
}
