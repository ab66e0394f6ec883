// The settings file read at enable: a huge file costs no more than one at
// the read's limit, and a full one about a read of its bytes.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Floors.h"
#include "settings/PluginSettings.h"

namespace {

// Writes the text at the start of a new file, then sets the file's length to size, so a 100 MiB
// file needs only its few head characters written. A size below the text's own bytes would cut the
// text short.
bool WriteFileOfSize(const std::wstring &path, const std::wstring &text, LONGLONG size) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written,
                nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    // SetEndOfFile cuts or extends at the current file pointer, so the pointer has to be moved
    // first.
    const bool ok = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
    ::CloseHandle(file);
    return ok;
}

// The fullest file the plug-in writes: its settings and a memory of long
// recordings' names.
CSettingsFile FullFile() {
    CSettingsFile file;
    // The index stands at the front of each entry and again in the .ts name, which keeps all 64
    // distinct. An entry is 451 characters long for i below 10 and 453 from 10 on, 28,972 in all.
    for (size_t i = 0; i < 64; ++i)
        file.m_PickedUp.push_back(std::to_wstring(i) + L"*133526000000000000*D:\\録画\\" +
                                  std::wstring(200, L'番') + std::to_wstring(i) +
                                  L".ts*D:\\録画\\" + std::wstring(200, L'組') + L".chapters.txt");
    return file;
}

const char kReadFloor[] = "read + one pass";

}  // namespace

int main(int argc, char **argv) {
    bench::ReadArguments(argc, argv);
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // The process id keeps two runs at the same time out of each other's folder.
    const std::wstring folder =
        std::wstring(temp) + L"bench_settings_" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring huge = folder + L"\\huge.ini", full = folder + L"\\full.ini",
                       limit = folder + L"\\limit.ini";
    // Enabled=0 is the marker for the huge file: a reader that took in this head would return
    // m_fPickup as false, and readHuge tells by that.
    const std::wstring head = L"\xFEFF[Pickup]\r\nEnabled=0\r\n";
    // The first failure skips the files after it; the rows are still timed, and ok turns the
    // result into a miss at the end.
    bool ok = WriteFileOfSize(huge, head, 100LL * 1024 * 1024) &&
              WriteFileOfSize(limit, head, kMaxSettingsFileBytes) &&
              WriteSettingsFile(full, FullFile());

    std::vector<bench::Row> rows;
    const bench::Work readHuge = {nullptr, [&] {
                                      if (!ReadSettings(huge).m_fPickup)
                                          std::printf("the huge file was read\n");
                                  }};
    const bench::Work limitFloor = {nullptr, [&] { bench::ReadAndPass(limit); }};
    // The floor reads the file at the limit, not the huge one, so a cost that grew with the file's
    // size would show in the ratio.
    rows.push_back({"read, a 100 MiB file (damaged)", 0,
                    bench::TimeInTurns(51, readHuge, limitFloor), 2.0,
                    "read + one pass of a file at the limit"});
    const bench::Work readFull = {nullptr, [&] {
                                      // The 64 must match the loop in FullFile.
                                      if (ReadSettingsFile(full).m_PickedUp.size() != 64)
                                          std::printf("the full file lost entries\n");
                                  }};
    const bench::Work fullFloor = {nullptr, [&] { bench::ReadAndPass(full); }};
    rows.push_back({"read, the fullest file written", 0,
                    bench::TimeInTurns(51, readFull, fullFloor), 4.0, kReadFloor});
    // The profile functions' way, once: the whole file read for one key.
    const bench::Work byKey = {nullptr, [&] {
                                   WCHAR value[8] = {};
                                   ::GetPrivateProfileStringW(L"Pickup", L"Enabled", L"", value, 8,
                                                              huge.c_str());
                               }};
    // Timed once and shown for comparison: a goal of 0.0 stands for none, as for the small sizes
    // in bench/commands.cpp.
    rows.push_back({"one key of the 100 MiB file, profile function",
                    0,
                    {bench::TimeOnce(byKey), bench::TimeOnce(limitFloor)},
                    0.0,
                    "read + one pass of a file at the limit"});

    // PrintTable stands before ok, so the table is printed even when a file could not be made.
    const bool met = bench::PrintTable(rows) && ok;
    if (!ok) std::printf("the files could not be made\n");
    std::printf(met ? "all goals met\n" : "a goal was missed\n");
    // The files go first, as RemoveDirectoryW removes only an empty folder.
    for (const std::wstring &path : {huge, full, limit}) ::DeleteFileW(path.c_str());
    ::RemoveDirectoryW(folder.c_str());
    return met ? 0 : 1;
}
