// The floors that the benchmarks set beside their figures: what the platform
// itself needs for the same work.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "chapter/ChapterData.h"
#include "link/Tavrel.h"

namespace bench {

// Where a floor's pass leaves its result, so that the pass is not left out.
inline volatile unsigned g_Sum;

// The floor of reading a file: all of it in one ReadFile, and one pass over
// its bytes.
inline void ReadAndPass(const std::wstring &path) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size = {};
    ::GetFileSizeEx(file, &size);
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[static_cast<size_t>(size.QuadPart)]);
    DWORD read = 0;
    ::ReadFile(file, bytes.get(), static_cast<DWORD>(size.QuadPart), &read, nullptr);
    ::CloseHandle(file);
    unsigned sum = 0;
    for (DWORD i = 0; i < read; ++i) sum += bytes[i];
    g_Sum = sum;
}

// The driver's mutex held three times and its event set, as a command with
// an unchanged file name does.
class CDriverHolds {
public:
    explicit CDriverHolds(DWORD processId)
        : m_hMutex(
              ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE,
                           tavrel::FormatObjectName(tavrel::MUTEX_BASE_NAME, processId).c_str())),
          m_hEvent(
              ::OpenEventW(EVENT_MODIFY_STATE, FALSE,
                           tavrel::FormatObjectName(tavrel::EVENT_BASE_NAME, processId).c_str())) {}
    ~CDriverHolds() {
        if (m_hMutex) ::CloseHandle(m_hMutex);
        if (m_hEvent) ::CloseHandle(m_hEvent);
    }
    CDriverHolds(const CDriverHolds &) = delete;
    CDriverHolds &operator=(const CDriverHolds &) = delete;

    bool Ok() const { return m_hMutex != nullptr && m_hEvent != nullptr; }
    void Run() const {
        for (int i = 0; i < 3; ++i) {
            ::WaitForSingleObject(m_hMutex, INFINITE);
            if (i == 2) ::SetEvent(m_hEvent);
            ::ReleaseMutex(m_hMutex);
        }
    }

private:
    HANDLE m_hMutex;
    HANDLE m_hEvent;
};

}  // namespace bench
