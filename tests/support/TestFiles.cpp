/*
 * Creates, fills, reads and deletes files for tests, and holds files or guards so that other code
 * meets them in use. MakeTempFolder and RemoveTree are the two ends of a temporary folder's life.
 * CHeldGuard keeps its guard on a second thread, steered by two manual-reset events: one reports
 * that the attempt to take the guard is over, the other tells the thread to let go.
 */
#include "support/TestFiles.h"

#include <shlwapi.h>

#include <vector>

#include "win/FileGuard.h"

namespace testing_support {

std::wstring ProgramFolder() {
    WCHAR path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    ::PathRemoveFileSpecW(path);
    return std::wstring(path) + L"\\";
}

std::wstring MakeTempFolder(const std::wstring &prefix) {
    WCHAR temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    static LONG counter = 0;
    for (;;) {
        // The process id separates concurrent runs and the counter separates calls: prefix t in
        // process 12 gives t_12_1, then t_12_2. A folder left by an earlier run only moves the
        // counter on.
        const std::wstring folder = std::wstring(temp) + prefix + L"_" +
                                    std::to_wstring(::GetCurrentProcessId()) + L"_" +
                                    std::to_wstring(::InterlockedIncrement(&counter));
        if (::CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        // Any other error would recur with each new name, so it ends the loop with an empty path.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return std::wstring();
    }
}

void RemoveTree(const std::wstring &folder) {
    // An empty path, as MakeTempFolder returns on failure, would otherwise search the root of the
    // current drive.
    if (folder.empty()) return;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            // Folders are emptied before they are removed, and files lose their read-only
            // attribute, which would make DeleteFileW fail.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(path.c_str());
            }
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryW(folder.c_str());
}

bool ReadBytes(const std::wstring &path, std::string &bytes) {
    // Sharing writes lets the file be read while another handle has it open for writing, if that
    // handle shares reads.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string result;
    char buffer[65536];
    DWORD read = 0;
    bool ok = true;
    // A successful read of zero bytes marks the end of the file; a failed read leaves ok false.
    while ((ok = ::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) != FALSE) && read > 0)
        result.append(buffer, read);
    ::CloseHandle(file);
    // On failure the caller's bytes stay as they were.
    if (ok) bytes.swap(result);
    return ok;
}

bool WriteBytes(const std::wstring &path, const std::string &bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // Empty content needs no write, because CREATE_ALWAYS has already left the file at length
    // zero. A short write counts as failure.
    const bool ok =
        bytes.empty() ||
        (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size());
    ::CloseHandle(file);
    return ok;
}

bool WriteBytesGrownTo(const std::wstring &path, const std::string &bytes, LONGLONG size) {
    if (!WriteBytes(path, bytes)) return false;
    // OPEN_EXISTING keeps the bytes just written. A size below their length would cut them off.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end;
    end.QuadPart = size;
    const bool ok = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
    ::CloseHandle(file);
    return ok;
}

// OPEN_ALWAYS creates a missing file but does not truncate an existing one.
CHeldFile::CHeldFile(const std::wstring &path, DWORD shareMode)
    : m_hFile(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, shareMode, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}

void CHeldFile::Release() {
    if (m_hFile != INVALID_HANDLE_VALUE) ::CloseHandle(m_hFile);
    // Makes a second Release() harmless, such as the destructor's after an explicit call.
    m_hFile = INVALID_HANDLE_VALUE;
}

CHeldGuard::CHeldGuard(const std::wstring &path)
    : m_Path(path),
      m_hLetGo(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_hHeld(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_fHeld(false) {
    if (!m_hLetGo || !m_hHeld) return;
    m_hThread.reset(::CreateThread(nullptr, 0, Hold, this, 0, nullptr));
    // Waits until the thread has made its attempt, so IsHeld() is settled once the constructor
    // returns.
    if (m_hThread) ::WaitForSingleObject(m_hHeld.get(), INFINITE);
}

void CHeldGuard::Release() {
    if (!m_hThread) return;
    ::SetEvent(m_hLetGo.get());
    ::WaitForSingleObject(m_hThread.get(), INFINITE);
    // Dropped only after the thread has ended, as Hold uses this object until then.
    m_hThread.reset();
    m_fHeld = false;
}

DWORD WINAPI CHeldGuard::Hold(void *pParam) {
    CHeldGuard &self = *static_cast<CHeldGuard *>(pParam);
    // Lives on this thread's stack, so the guard is let go by the thread that took it, when Hold
    // returns.
    CFileGuard guard(self.m_Path);
    // Written before the event is set and read after the wait for it, so the flag needs no lock.
    self.m_fHeld = guard.Held();
    ::SetEvent(self.m_hHeld.get());
    ::WaitForSingleObject(self.m_hLetGo.get(), INFINITE);
    return 0;
}

bool FileExists(const std::wstring &path) {
    // True for folders as well as files.
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Utf16File(const std::wstring &text) {
    // With the 16-bit wchar_t of Windows, the text A becomes the bytes FF FE 41 00.
    const std::wstring marked = L"\xFEFF" + text;
    return std::string(reinterpret_cast<const char *>(marked.data()),
                       marked.size() * sizeof(wchar_t));
}

void PumpMessages() {
    MSG msg;
    // Returns once the queue is empty, without waiting; messages that handlers post meanwhile are
    // delivered too.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

}  // namespace testing_support
