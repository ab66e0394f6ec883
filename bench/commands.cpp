// The four commands timed through the real DLL's event handler in the test
// host, with the stand-in driver idle (it never holds its mutex, so no wait
// is counted), each beside its floor measured in the same run:
//  - a command with an unchanged file name: the driver's mutex held three
//    times and its event set, as the command does;
//  - the first command after a change of file, which loads the chapter file:
//    that, and one plain read of the file with one pass over its bytes;
//  - showing a dialog: the holds, the read, and a bare fill of a hidden
//    two-column list view with the same rows; hiding it: the holds and a bare
//    clear of those rows.
//
// Goals at 10,000 chapters: a command with an unchanged name at most 1.5
// times its floor, the load at most 3 times, showing a dialog at most 1.25
// times and hiding it at most 1.25 times; ten times the chapters costing at
// most ten times the time.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/Floors.h"
#include "chapter/ChapterData.h"
#include "fakedriver/FakeDriver.h"
#include "testhost/TestHost.h"

using bench::Pump;

namespace {

const int kGoalChapters = 10000;
const ULONGLONG kSpacing = 2096952;  // chapters 11,154 packets apart

ULONGLONG ChapterPosition(int index) { return static_cast<ULONGLONG>(index + 1) * kSpacing; }

class CBench {
public:
    CBench() : m_Ok(false) {
        WCHAR temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        m_Folder =
            std::wstring(temp) + L"bench_commands_" + std::to_wstring(::GetCurrentProcessId());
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
        const std::wstring path = ChapterPath(name);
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

    // One command, after setUp (not timed); the painting the command leaves
    // for the message loop is not the command's work and is not timed.
    bench::Work CommandWork(int id, const std::function<void()> &setUp) {
        return bench::Work{[this, setUp] {
                               if (setUp) setUp();
                               Pump();
                           },
                           [this, id] { m_Host.Command(id); }};
    }
    std::wstring ChapterPath(const std::wstring &name) const {
        return m_Folder + L"\\Chapter\\" + name + L".ini";
    }
    // Shows or hides the dialog of command id (3 or 4) while the other one
    // is hidden.
    void SetShown(int id, bool shown) {
        bool visible = false;
        for (HWND hwnd : m_Host.OwnedWindows()) visible = visible || ::IsWindowVisible(hwnd);
        if (visible != shown) Command(id);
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

    const bench::CDriverHolds holds(::GetCurrentProcessId());
    if (!holds.Ok()) {
        std::printf("could not open the driver's mutex and event\n");
        return 1;
    }
    const char kHolds[] = "3 mutex holds + signal";
    const bench::Work holdsFloor = {nullptr, [&] { holds.Run(); }};
    auto goal = [](int n, double ratio) { return n == kGoalChapters ? ratio : 0.0; };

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
                        bench::TimeInTurns(n >= 10000 ? 15 : 31,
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
                        bench::TimeInTurns(n >= 10000 ? 31 : 101,
                                           bench.CommandWork(1,
                                                             [&] {
                                                                 bench.Play(++turn % 2 ? b : a);
                                                                 bench.At(0);
                                                             }),
                                           loadFloor),
                        goal(n, 3.0), "3 holds + signal + read + one pass"});
    }

    // Showing a dialog loads the chapter file and fills the list; the next
    // command hides it again. The other dialog stays hidden meanwhile.
    bench::CBareList bare;
    for (int n : {1000, 10000}) {
        const std::wstring name = L"rec" + std::to_wstring(n) + L"a";
        const std::wstring path = bench.ChapterPath(name);
        const std::unique_ptr<CChapterData> chapters = CChapterData::Load(path);
        if (!chapters) return 1;
        bare.SetRows(*chapters);
        bench.Play(name);
        bench.Command(1);
        const bench::Work showFloor = {[&] { bare.Clear(); },
                                       [&] {
                                           holds.Run();
                                           bench::ReadAndPass(path);
                                           bare.Fill();
                                       }};
        const bench::Work clearFloor = {[&] { bare.Fill(); },
                                        [&] {
                                            holds.Run();
                                            bare.Clear();
                                        }};
        for (int id : {3, 4}) {
            const std::string dialog = id == 3 ? "the edit dialog" : "the select dialog";
            rows.push_back(
                {"show " + dialog, n,
                 bench::TimeInTurns(11, bench.CommandWork(id, [&] { bench.SetShown(id, false); }),
                                    showFloor),
                 goal(n, 1.25), "holds + read + pass + bare fill"});
            rows.push_back(
                {"hide " + dialog, n,
                 bench::TimeInTurns(11, bench.CommandWork(id, [&] { bench.SetShown(id, true); }),
                                    clearFloor),
                 goal(n, 1.25), "holds + bare clear"});
            bench.SetShown(id, false);
        }
        bare.Clear();
    }

    bool met = bench::PrintTable(rows);
    std::printf("\n");
    for (const char *name :
         {"next, name unchanged", "previous, name unchanged, by index",
          "previous, name unchanged, by position", "next, first after a file change",
          "show the edit dialog", "hide the edit dialog", "show the select dialog",
          "hide the select dialog"})
        met = bench::PrintScaling(rows, name, 1000) && met;
    std::printf(met ? "all goals met\n" : "a goal was missed\n");
    return 0;
}
