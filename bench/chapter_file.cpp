// Load and save of the chapter file for 100 to 100,000 chapters, the store
// itself (the host's path through it: bench/commands.cpp, bench/dialogs.cpp),
// each beside its floor measured in the same run:
//  - load: one plain read of the same file and one pass over its bytes;
//  - save: one WriteFile of the same bytes to a new file, its flush, and the
//    replace of the chapter file by it.
// Key-by-key access through the Windows private-profile functions, as the
// file was first read and written, sits beside them against the same floors.
//
// Adding the 100,000 chapters of an imported list, in time order, reversed
// and shuffled, into a chapter list sits beside a sort of as many times and
// one copy of the finished list (goal: at most 1.5 times).
//
// Goals at 10,000 and 100,000 chapters: load at most 3 times its floor, save
// at most 2 times; ten times the chapters costing at most ten times the
// time; the store at least 100 times faster than key by key at 1,000
// chapters. The program exits with 1 when a goal is missed.
//
// Key by key is quadratic: at 10,000 chapters under Wine its save alone takes
// over ten minutes, as every key written rewrites the file: it is timed at
// 100 and 1,000 chapters only. "--quick": fewer turns, failing only past
// twice a goal.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/Floors.h"
#include "chapter/ChapterData.h"
#include "chapter/ChapterFile.h"
#include "import/ChapterImport.h"

namespace {

void Fill(CChapterData &data, DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
        CChapterInfo chapter;
        const unsigned long long position = 188ull * 40000ull * i;
        chapter.m_PosLow = static_cast<DWORD>(position);
        chapter.m_PosHigh = static_cast<DWORD>(position >> 32);
        chapter.m_Time = i * 30000;
        chapter.m_Text = L"第" + std::to_wstring(i + 1) + L"章 シーン " + std::to_wstring(i);
        data.Add(chapter);
    }
}

std::wstring Key(const wchar_t *base, DWORD index) { return base + std::to_wstring(index); }

void SaveKeyByKey(const CChapterData &data, const std::wstring &path) {
    ::DeleteFileW(path.c_str());
    const wchar_t *file = path.c_str();
    ::WritePrivateProfileStringW(L"Settings", L"Count", std::to_wstring(data.GetCount()).c_str(),
                                 file);
    for (DWORD i = 0; i < data.GetCount(); ++i) {
        CChapterInfo chapter;
        data.GetAt(static_cast<int>(i), chapter);
        ::WritePrivateProfileStringW(L"Settings", Key(L"Time_", i).c_str(),
                                     std::to_wstring(chapter.m_Time).c_str(), file);
        ::WritePrivateProfileStringW(L"Settings", Key(L"PosLow_", i).c_str(),
                                     std::to_wstring(chapter.m_PosLow).c_str(), file);
        ::WritePrivateProfileStringW(L"Settings", Key(L"PosHigh_", i).c_str(),
                                     std::to_wstring(chapter.m_PosHigh).c_str(), file);
        ::WritePrivateProfileStringW(L"Settings", Key(L"Text_", i).c_str(), chapter.m_Text.c_str(),
                                     file);
    }
}

DWORD LoadKeyByKey(const std::wstring &path) {
    const wchar_t *file = path.c_str();
    CChapterData data;
    const INT count = static_cast<INT>(::GetPrivateProfileIntW(L"Settings", L"Count", 0, file));
    for (INT i = 0; i < count; ++i) {
        CChapterInfo chapter;
        chapter.m_Time = ::GetPrivateProfileIntW(L"Settings", Key(L"Time_", i).c_str(), 0, file);
        chapter.m_PosLow =
            ::GetPrivateProfileIntW(L"Settings", Key(L"PosLow_", i).c_str(), 0, file);
        chapter.m_PosHigh =
            ::GetPrivateProfileIntW(L"Settings", Key(L"PosHigh_", i).c_str(), -1, file);
        if (chapter.m_PosHigh == 0xFFFFFFFFu)
            chapter.m_PosHigh =
                ::GetPrivateProfileIntW(L"Settings", Key(L"PowHigh_", i).c_str(), 0, file);
        wchar_t text[1024] = {};
        ::GetPrivateProfileStringW(L"Settings", Key(L"Text_", i).c_str(), L"", text, 1023, file);
        chapter.m_Text = text;
        data.Add(chapter);
    }
    return data.GetCount();
}

// The chapters of an imported list, by time, reversed or shuffled.
enum class ListOrder { kTime, kReversed, kRandom };

std::vector<CChapterInfo> ImportedList(DWORD count, ListOrder order) {
    CChapterData data;
    Fill(data, count);
    std::vector<CChapterInfo> list(count);
    for (DWORD i = 0; i < count; ++i) data.GetAt(static_cast<int>(i), list[i]);
    if (order == ListOrder::kReversed) std::reverse(list.begin(), list.end());
    if (order == ListOrder::kRandom) {
        unsigned seed = 12345;
        for (DWORD i = count - 1; i > 0; --i) {
            seed = seed * 1103515245u + 12345u;
            std::swap(list[i], list[(seed >> 8) % (i + 1)]);
        }
    }
    return list;
}

// Adding a list of count chapters into an empty chapter list, against a
// sort of as many times and one copy of the finished list.
void TimeImports(DWORD count, std::vector<bench::Row> &rows) {
    const struct {
        ListOrder m_Order;
        const char *m_Name;
    } kOrders[] = {{ListOrder::kTime, "import, in time order"},
                   {ListOrder::kReversed, "import, reversed"},
                   {ListOrder::kRandom, "import, random order"}};
    for (const auto &order : kOrders) {
        const std::vector<CChapterInfo> list = ImportedList(count, order.m_Order);
        std::vector<DWORD> times(count);
        for (DWORD i = 0; i < count; ++i) times[i] = list[i].m_Time;
        std::unique_ptr<CChapterData> into, finished(new CChapterData);
        AddImported(*finished, list);
        if (finished->GetCount() != count) std::printf("import: wrong count\n");
        std::vector<DWORD> sorted;
        std::unique_ptr<CChapterData> copy;
        const bench::Work add = {[&] { into.reset(new CChapterData); },
                                 [&] { AddImported(*into, list); }};
        const bench::Work floor = {[&] {
                                       sorted = times;
                                       copy.reset();
                                   },
                                   [&] {
                                       std::sort(sorted.begin(), sorted.end());
                                       copy = finished->Copy();
                                   }};
        rows.push_back({order.m_Name, static_cast<int>(count), bench::TimeInTurns(9, add, floor),
                        1.5, "sort of the times + copy"});
    }
}

int RunsFor(DWORD count) {
    return count >= 100000 ? 9 : count >= 10000 ? 21 : count >= 1000 ? 51 : 101;
}

const char kLoadFloor[] = "read + one pass";
const char kSaveFloor[] = "write + flush + replace";

}  // namespace

int main(int argc, char **argv) {
    bench::ReadArguments(argc, argv);
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"bench_chapter_" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring store = folder + L"\\store.ini", plain = folder + L"\\plain.ini";

    const DWORD counts[] = {100, 1000, 10000, 100000};
    std::vector<bench::Row> rows, byKey;
    for (DWORD count : counts) {
        CChapterData data;
        Fill(data, count);
        const std::wstring bytes = CChapterFile::Format(data);
        const int n = static_cast<int>(count);
        const double loadGoal = count >= 10000 ? 3.0 : 0.0, saveGoal = count >= 10000 ? 2.0 : 0.0;

        const bench::Work save = {nullptr, [&] {
                                      if (!data.Save(store)) std::printf("save failed\n");
                                  }};
        const bench::Work saveFloor = {
            nullptr, [&] { bench::WriteAndReplace(bytes, plain + L".tmp", plain); }};
        rows.push_back(
            {"save", n, bench::TimeInTurns(RunsFor(count), save, saveFloor), saveGoal, kSaveFloor});

        const bench::Work load = {
            nullptr, [&] {
                std::unique_ptr<CChapterData> loaded(CChapterData::Load(store));
                if (!loaded || loaded->GetCount() != count) std::printf("wrong count\n");
            }};
        const bench::Work loadFloor = {nullptr, [&] { bench::ReadAndPass(store); }};
        rows.push_back(
            {"load", n, bench::TimeInTurns(RunsFor(count), load, loadFloor), loadGoal, kLoadFloor});

        if (count >= 10000) continue;
        // Key by key once each: its times dwarf any noise.
        const std::wstring keys = folder + L"\\keys" + std::to_wstring(count) + L".ini";
        const bench::Work saveKeys = {nullptr, [&] { SaveKeyByKey(data, keys); }};
        byKey.push_back({"save, key by key",
                         n,
                         {bench::TimeOnce(saveKeys), bench::TimeOnce(saveFloor)},
                         0.0,
                         kSaveFloor});
        const bench::Work loadKeys = {nullptr, [&] {
                                          if (LoadKeyByKey(keys) != count)
                                              std::printf("key by key: wrong count\n");
                                      }};
        byKey.push_back({"load, key by key",
                         n,
                         {bench::TimeOnce(loadKeys), bench::TimeOnce(loadFloor)},
                         0.0,
                         kLoadFloor});
        ::DeleteFileW(keys.c_str());
    }
    TimeImports(100000, rows);
    const size_t storeRows = rows.size();
    rows.insert(rows.end(), byKey.begin(), byKey.end());

    bool met = bench::PrintTable(rows);
    std::printf("\n");
    for (int small : {1000, 10000}) {
        met = bench::PrintScaling(rows, "load", small) && met;
        met = bench::PrintScaling(rows, "save", small) && met;
    }
    for (size_t i = storeRows; i < rows.size(); ++i) {
        if (rows[i].Chapters != 1000) continue;
        const std::string what = rows[i].Name.substr(0, 4);
        for (size_t j = 0; j < storeRows; ++j) {
            if (rows[j].Chapters != 1000 || rows[j].Name != what) continue;
            const double faster = rows[i].Times.Figure / rows[j].Times.Figure;
            met = met && faster >= 100.0;
            std::printf(
                "%s at 1000 chapters: the store %.0fx faster than key by key (goal >= 100x: %s)\n",
                what.c_str(), faster, faster >= 100.0 ? "met" : "MISSED");
        }
    }
    std::printf(met ? "all goals met\n" : "a goal was missed\n");

    ::DeleteFileW(store.c_str());
    ::DeleteFileW(plain.c_str());
    ::RemoveDirectoryW(folder.c_str());
    return met ? 0 : 1;
}
