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

// The path with every short (8.3) name in it made long, as far as it is
// there: a file not made yet keeps its name, in its folder's long path. A
// path that cannot be asked about stays as it is, and so does one on a
// share. The names are asked for without "\\?\", which Wine's
// GetLongPathNameW does not take.
std::wstring LongPath(const std::wstring &full) {
    const size_t prefix = 4;
    if (full.size() < prefix + 3 || full.compare(prefix + 1, 2, L":\\") != 0) return full;
    size_t end = full.size();
    for (;;) {
        const std::wstring part = full.substr(prefix, end - prefix);
        const DWORD needed = ::GetLongPathNameW(part.c_str(), nullptr, 0);
        if (needed != 0) {
            std::wstring expanded(needed, L'\0');
            const DWORD length = ::GetLongPathNameW(part.c_str(), &expanded[0], needed);
            if (length != 0 && length < needed) {
                expanded.resize(length);
                return full.substr(0, prefix) + expanded + full.substr(end);
            }
        }
        end = full.find_last_of(L'\\', end - 1);
        // Down to the root: nothing of it is there.
        if (end == std::wstring::npos || end <= prefix + 3) return full;
    }
}

}  // namespace

std::wstring FileGuardName(const std::wstring &path) {
    // The full path in one spelling, "\\?\" first and long names, whichever
    // was given.
    std::wstring full = ExtendedPath(path);
    if (full.empty()) return std::wstring();
    full = LongPath(full);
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
