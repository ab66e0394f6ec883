// Showing and hiding each chapter dialog with a chapter file of 10,000
// chapters, the way the dialog commands do. Prints the median of several
// runs of each step, with the parts that make up a show.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "dialogs/ChapterEditDlg.h"
#include "dialogs/ChapterSelectDlg.h"
#include "plugin/Globals.h"
#include "res/resource.h"

using bench::NowMs;
using bench::Median;
using bench::Pump;

namespace {

const int kChapters = 10000;
const int kRuns = 11;
const double kGoalMs = 150.0;

struct Step {
    const char *name;
    std::function<void()> before;  // not timed
    std::function<void()> work;
    bool hasGoal;
};

bool g_AllMet = true;

void Run(const char *dialog, const std::vector<Step> &steps) {
    for (const Step &step : steps) {
        std::vector<double> times;
        for (int i = 0; i < kRuns; ++i) {
            if (step.before) step.before();
            const double start = NowMs();
            step.work();
            Pump();
            times.push_back(NowMs() - start);
        }
        const double median = Median(times);
        if (step.hasGoal) {
            const bool met = median < kGoalMs;
            g_AllMet = g_AllMet && met;
            std::printf("%-7s %-28s median %8.1f ms  (goal < %.0f ms: %s)\n", dialog, step.name,
                        median, kGoalMs, met ? "met" : "MISSED");
        } else {
            std::printf("%-7s %-28s median %8.1f ms\n", dialog, step.name, median);
        }
    }
}

std::wstring MakeFolder() {
    WCHAR temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"bench_dialogs_" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::vector<Step> StepsFor(CChapterDialog &dialog, const CChapterData &chapters) {
    CChapterListView &list = dialog.m_ListView;
    const HWND hDlg = dialog.GetHandle();
    return {
        {"show (file, list, paint)", [&dialog] { dialog.Hide(); }, [&dialog] { dialog.Show(); },
         true},
        {"hide", [&dialog] { dialog.Show(); }, [&dialog] { dialog.Hide(); }, true},
        {"  read the chapter file", nullptr,
         [&dialog] { CChapterData::Load(dialog.m_FilePath); },
         false},
        {"  fill the hidden list", [&list, hDlg] { ::ShowWindow(hDlg, SW_HIDE); list.ClearList(); },
         [&list, &chapters] { list.FillList(&chapters); }, false},
        {"  clear the hidden list",
         [&list, &chapters, hDlg] { ::ShowWindow(hDlg, SW_HIDE); list.FillList(&chapters); },
         [&list] { list.ClearList(); }, false},
    };
}

}  // namespace

int main() {
    g_hInstance = ::GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);

    const std::wstring folder = MakeFolder();
    const std::wstring path = folder + L"\\recording.ini";
    CChapterData chapters;
    for (int i = 0; i < kChapters; ++i) {
        CChapterInfo info;
        info.m_PosLow = static_cast<DWORD>(i) * 2096952u;
        info.m_PosHigh = static_cast<DWORD>((static_cast<ULONGLONG>(i) * 2096952u) >> 32);
        info.m_Time = static_cast<DWORD>(i) * 30000u;
        info.m_Text = L"チャプター " + std::to_wstring(i + 1);
        chapters.Add(info);
    }
    if (!chapters.Save(path)) {
        std::printf("could not write the chapter file\n");
        return 1;
    }

    const HWND hMain = ::CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 640,
                                         480, nullptr, nullptr, nullptr, nullptr);
    {
        CChapterEditDlg edit;
        CChapterSelectDlg select;
        if (!edit.Create(g_hInstance, hMain) || !select.Create(g_hInstance, hMain)) {
            std::printf("could not create the dialogs\n");
            return 1;
        }
        edit.m_FilePath = path;
        select.m_FilePath = path;

        std::printf("%d chapters, median of %d runs\n", kChapters, kRuns);
        Run("edit", StepsFor(edit, chapters));
        Run("select", StepsFor(select, chapters));
    }
    ::DestroyWindow(hMain);
    ::DeleteFileW(path.c_str());
    ::RemoveDirectoryW(folder.c_str());
    std::printf(g_AllMet ? "all goals met\n" : "a goal was missed\n");
    return 0;
}
