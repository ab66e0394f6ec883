#include "win/FileGuard.h"

#include <cwchar>

#include "win/FileReplace.h"

namespace {

// 64-bit FNV-1a over the units: a mutex name holds at most MAX_PATH units
// and no backslash after its namespace, so the path goes in as its hash.
unsigned long long HashOf(const std::wstring &text) {
    unsigned long long hash = 14695981039346656037ull;
    for (wchar_t c : text) {
        hash ^= static_cast<unsigned short>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::wstring FileGuardName(const std::wstring &path) {
    // The full path in one spelling, "\\?\" first, whichever was given.
    std::wstring full = ExtendedPath(path);
    if (full.empty()) return std::wstring();
    ::CharUpperBuffW(&full[0], static_cast<DWORD>(full.size()));
    wchar_t hash[17] = {};
    std::swprintf(hash, 17, L"%016llX", HashOf(full));
    return std::wstring(L"Local\\Tavrel_Chapter.FileGuard.") + hash;
}

CFileGuard::CFileGuard(const std::wstring &path, DWORD waitMs)
    : m_fHeld(false),
      m_Error(ERROR_SUCCESS) {
    const std::wstring name = FileGuardName(path);
    if (name.empty()) {
        m_Error = ERROR_INVALID_NAME;
        return;
    }
    m_hMutex.reset(::CreateMutexW(nullptr, FALSE, name.c_str()));
    if (!m_hMutex) {
        m_Error = ::GetLastError();
        return;
    }
    const DWORD waited = ::WaitForSingleObject(m_hMutex.get(), waitMs);
    m_fHeld = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    if (!m_fHeld) m_Error = waited == WAIT_TIMEOUT ? ERROR_SHARING_VIOLATION : ::GetLastError();
}

CFileGuard::~CFileGuard() {
    if (m_fHeld) ::ReleaseMutex(m_hMutex.get());
}
