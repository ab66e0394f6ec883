// Showing and hiding each chapter dialog with a chapter file of 1,000 and of
// 10,000 chapters, the way the dialog commands do, each beside its floor
// measured in the same run:
//  - show: one plain read of the chapter file with one pass over its bytes,
//    and a bare fill of a hidden two-column list view, redraw off, with the
//    same rows;
//  - hide: a bare LVM_DELETEALLITEMS of those rows.
// Below each dialog's rows, the parts of a show: its own read, fill and clear
// beside the same floors, and what the platform itself adds for a dialog: a
// bare fill of the dialog's own list (the dialog manager handles every
// notification the list sends), and showing the window with its list empty
// beside showing a bare window with a list.
//
// Goals at 10,000 chapters: show at most 1.25 times its floor, hide at most
// 1.25 times; ten times the chapters costing at most ten times the time.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/Floors.h"
#include "dialogs/ChapterEditDlg.h"
#include "dialogs/ChapterSelectDlg.h"
#include "plugin/Globals.h"

namespace {

const double kGoal = 1.25;

int RunsFor(int chapters) { return chapters >= 10000 ? 11 : 31; }

void MakeChapters(CChapterData &chapters, int count) {
    for (int i = 0; i < count; ++i) {
        CChapterInfo info;
        SetPosition(info, static_cast<ULONGLONG>(i) * 2096952u);
        info.m_Time = static_cast<DWORD>(i) * 30000u;
        info.m_Text = L"チャプター " + std::to_wstring(i + 1);
        chapters.Add(info);
    }
}

const char kShowFloor[] = "read + one pass + bare fill";
const char kClearFloor[] = "bare clear";

// The dialog's rows, and the parts of a show and a hide beside the floors
// of the same parts.
void Measure(const char *name, CChapterDialog &dialog, const CChapterData &chapters,
             bench::CBareList &bare, std::vector<bench::Row> &rows) {
    const int n = static_cast<int>(chapters.GetCount());
    const int runs = RunsFor(n);
    const double goal = n == 10000 ? kGoal : 0.0;
    CChapterListView &list = dialog.m_ListView;
    const HWND hDlg = dialog.GetHandle();
    const std::wstring &path = dialog.m_FilePath;

    const bench::Work show = {[&] { dialog.Hide(); },
                              [&] {
                                  dialog.Show();
                                  bench::Pump();
                              }};
    const bench::Work showFloor = {[&] { bare.Clear(); },
                                   [&] {
                                       bench::ReadAndPass(path);
                                       bare.Fill();
                                   }};
    rows.push_back({std::string("show ") + name, n, bench::TimeInTurns(runs, show, showFloor), goal,
                    kShowFloor});

    const bench::Work hide = {[&] {
                                  dialog.Show();
                                  bench::Pump();
                              },
                              [&] {
                                  dialog.Hide();
                                  bench::Pump();
                              }};
    const bench::Work clearFloor = {[&] { bare.Fill(); }, [&] { bare.Clear(); }};
    rows.push_back({std::string("hide ") + name, n, bench::TimeInTurns(runs, hide, clearFloor),
                    goal, kClearFloor});

    const bench::Work read = {nullptr, [&] { CChapterData::Load(path); }};
    const bench::Work readFloor = {nullptr, [&] { bench::ReadAndPass(path); }};
    rows.push_back({std::string("  ") + name + ": read the file", n,
                    bench::TimeInTurns(runs, read, readFloor), 0.0, "read + one pass"});

    const bench::Work fill = {[&] {
                                  ::ShowWindow(hDlg, SW_HIDE);
                                  list.ClearList();
                              },
                              [&] { list.FillList(CChapterData::Load(path)); }};
    const bench::Work fillFloor = {[&] { bare.Clear(); }, [&] { bare.Fill(); }};
    rows.push_back({std::string("  ") + name + ": fill the hidden list", n,
                    bench::TimeInTurns(runs, fill, fillFloor), 0.0, "bare fill"});

    const bench::Work clear = {[&] {
                                   ::ShowWindow(hDlg, SW_HIDE);
                                   list.FillList(CChapterData::Load(path));
                               },
                               [&] { list.ClearList(); }};
    rows.push_back({std::string("  ") + name + ": clear the hidden list", n,
                    bench::TimeInTurns(runs, clear, clearFloor), 0.0, kClearFloor});

    // The platform's share: the dialog manager handles every notification
    // the list sends its dialog while it is filled, and a show maps and
    // paints the dialog and its controls.
    const bench::Work bareInDialog = {[&] {
                                          ::ShowWindow(hDlg, SW_HIDE);
                                          list.ClearList();
                                      },
                                      [&] { bare.FillInto(list.GetList()); }};
    rows.push_back({std::string("  ") + name + ": bare fill of its list", n,
                    bench::TimeInTurns(runs, bareInDialog, fillFloor), 0.0, "bare fill"});
    const bench::Work window = {[&] {
                                    dialog.Hide();
                                    bench::Pump();
                                },
                                [&] {
                                    ::ShowWindow(hDlg, SW_SHOW);
                                    bench::Pump();
                                }};
    const bench::Work bareWindow = {[&] {
                                        bare.Clear();
                                        bare.Show(false);
                                        bench::Pump();
                                    },
                                    [&] {
                                        bare.Show(true);
                                        bench::Pump();
                                    }};
    rows.push_back({std::string("  ") + name + ": show the window, list empty", n,
                    bench::TimeInTurns(runs, window, bareWindow), 0.0,
                    "show a bare window with a list"});
    bare.Show(false);
    dialog.Hide();
    bare.Clear();
}

std::wstring MakeFolder() {
    WCHAR temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"bench_dialogs_" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

}  // namespace

int main() {
    g_hInstance = ::GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);

    const std::wstring folder = MakeFolder();
    const HWND hMain = ::CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                                         nullptr, nullptr, nullptr, nullptr);
    std::vector<bench::Row> rows;
    bool ok = true;
    {
        CChapterEditDlg edit;
        CChapterSelectDlg select;
        bench::CBareList bare;
        ok = edit.Create(g_hInstance, hMain) && select.Create(g_hInstance, hMain);
        for (int count : {1000, 10000}) {
            if (!ok) break;
            const std::wstring path = folder + L"\\recording" + std::to_wstring(count) + L".ini";
            CChapterData chapters;
            MakeChapters(chapters, count);
            ok = chapters.Save(path);
            bare.SetRows(chapters);
            edit.m_FilePath = select.m_FilePath = path;
            if (ok) Measure("the edit dialog", edit, chapters, bare, rows);
            if (ok) Measure("the select dialog", select, chapters, bare, rows);
            ::DeleteFileW(path.c_str());
        }
    }
    ::DestroyWindow(hMain);
    ::RemoveDirectoryW(folder.c_str());
    if (!ok) {
        std::printf("could not write the chapter file or create the dialogs\n");
        return 1;
    }

    bool met = bench::PrintTable(rows);
    std::printf("\n");
    for (const char *name : {"show the edit dialog", "hide the edit dialog",
                             "show the select dialog", "hide the select dialog"})
        met = bench::PrintScaling(rows, name, 1000) && met;
    std::printf(met ? "all goals met\n" : "a goal was missed\n");
    return 0;
}
