// Load and save times of the chapter file for 100, 1,000 and 10,000
// chapters: the one-pass store beside key-by-key access through the Windows
// private-profile functions, as the file was first read and written.
//
// Goals: 10,000 chapters load and save in under 50 ms each; the store at
// least 100 times faster than key by key at 1,000 chapters; ten times the
// chapters costing at most twelve times the time.
//
// Key by key is quadratic: at 10,000 chapters under Wine its save alone takes
// over ten minutes, as every key written rewrites the file. "--quick" leaves
// that one row of key-by-key times out.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "chapter/ChapterData.h"

namespace {

double Now() {
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0) ::QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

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
    ::WritePrivateProfileStringW(L"Settings", L"Count", std::to_wstring(data.GetCount()).c_str(), file);
    for (DWORD i = 0; i < data.GetCount(); ++i) {
        CChapterInfo chapter;
        data.GetAt(static_cast<int>(i), chapter);
        ::WritePrivateProfileStringW(L"Settings", Key(L"Time_", i).c_str(), std::to_wstring(chapter.m_Time).c_str(), file);
        ::WritePrivateProfileStringW(L"Settings", Key(L"PosLow_", i).c_str(), std::to_wstring(chapter.m_PosLow).c_str(), file);
        ::WritePrivateProfileStringW(L"Settings", Key(L"PosHigh_", i).c_str(), std::to_wstring(chapter.m_PosHigh).c_str(), file);
        ::WritePrivateProfileStringW(L"Settings", Key(L"Text_", i).c_str(), chapter.m_Text.c_str(), file);
    }
}

DWORD LoadKeyByKey(const std::wstring &path) {
    const wchar_t *file = path.c_str();
    CChapterData data;
    const INT count = static_cast<INT>(::GetPrivateProfileIntW(L"Settings", L"Count", 0, file));
    for (INT i = 0; i < count; ++i) {
        CChapterInfo chapter;
        chapter.m_Time = ::GetPrivateProfileIntW(L"Settings", Key(L"Time_", i).c_str(), 0, file);
        chapter.m_PosLow = ::GetPrivateProfileIntW(L"Settings", Key(L"PosLow_", i).c_str(), 0, file);
        chapter.m_PosHigh = ::GetPrivateProfileIntW(L"Settings", Key(L"PosHigh_", i).c_str(), -1, file);
        if (chapter.m_PosHigh == 0xFFFFFFFFu)
            chapter.m_PosHigh = ::GetPrivateProfileIntW(L"Settings", Key(L"PowHigh_", i).c_str(), 0, file);
        wchar_t text[1024] = {};
        ::GetPrivateProfileStringW(L"Settings", Key(L"Text_", i).c_str(), L"", text, 1023, file);
        chapter.m_Text = text;
        data.Add(chapter);
    }
    return data.GetCount();
}

struct Timing {
    double m_Load;
    double m_Save;
};

// The best of a few runs: the store is fast enough that one run is noise.
Timing TimeStore(const CChapterData &data, const std::wstring &path) {
    Timing best = {1e30, 1e30};
    for (int run = 0; run < 5; ++run) {
        double start = Now();
        if (!data.Save(path)) std::printf("save failed\n");
        best.m_Save = std::min(best.m_Save, Now() - start);
        start = Now();
        std::unique_ptr<CChapterData> loaded(CChapterData::Load(path));
        best.m_Load = std::min(best.m_Load, Now() - start);
        if (!loaded || loaded->GetCount() != data.GetCount()) std::printf("load gave the wrong count\n");
    }
    return best;
}

Timing TimeKeyByKey(const CChapterData &data, const std::wstring &path) {
    Timing timing;
    double start = Now();
    SaveKeyByKey(data, path);
    timing.m_Save = Now() - start;
    start = Now();
    if (LoadKeyByKey(path) != data.GetCount()) std::printf("key-by-key load gave the wrong count\n");
    timing.m_Load = Now() - start;
    return timing;
}

}  // namespace

int main(int argc, char **argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"bench_chapter_" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);

    const DWORD counts[] = {100, 1000, 10000};
    Timing store[3], keys[3];
    bool measured[3] = {};
    std::printf("%9s | %12s %12s | %14s %14s | %9s %9s\n", "chapters", "store load", "store save",
                "by-key load", "by-key save", "load x", "save x");
    for (int i = 0; i < 3; ++i) {
        CChapterData data;
        Fill(data, counts[i]);
        store[i] = TimeStore(data, folder + L"\\store.ini");
        measured[i] = !(quick && counts[i] == 10000);
        if (measured[i]) keys[i] = TimeKeyByKey(data, folder + L"\\keys" + std::to_wstring(i) + L".ini");
        if (measured[i])
            std::printf("%9lu | %9.2f ms %9.2f ms | %11.1f ms %11.1f ms | %8.0fx %8.0fx\n", counts[i], store[i].m_Load,
                        store[i].m_Save, keys[i].m_Load, keys[i].m_Save, keys[i].m_Load / store[i].m_Load,
                        keys[i].m_Save / store[i].m_Save);
        else
            std::printf("%9lu | %9.2f ms %9.2f ms | %14s %14s |\n", counts[i], store[i].m_Load, store[i].m_Save,
                        "(skipped)", "(skipped)");
        std::fflush(stdout);
    }
    std::printf("\nstore, 10x the chapters: load %.1fx, save %.1fx (100 -> 1,000); load %.1fx, save %.1fx "
                "(1,000 -> 10,000); goal at most 12x\n",
                store[1].m_Load / store[0].m_Load, store[1].m_Save / store[0].m_Save, store[2].m_Load / store[1].m_Load,
                store[2].m_Save / store[1].m_Save);
    std::printf("store at 10,000 chapters: load %.2f ms, save %.2f ms; goal under 50 ms each\n", store[2].m_Load,
                store[2].m_Save);
    std::printf("store against key by key at 1,000 chapters: load %.0fx, save %.0fx faster; goal at least 100x\n",
                keys[1].m_Load / store[1].m_Load, keys[1].m_Save / store[1].m_Save);

    ::DeleteFileW((folder + L"\\store.ini").c_str());
    for (int i = 0; i < 3; ++i) ::DeleteFileW((folder + L"\\keys" + std::to_wstring(i) + L".ini").c_str());
    ::RemoveDirectoryW(folder.c_str());
    return 0;
}
