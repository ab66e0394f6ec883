// One writer of a file at a time, across threads and processes: a named mutex
// whose name is made from the file's full path with its short (8.3) names
// made long and its letter case folded, so that every spelling of one path
// that the system resolves alike meets the same guard. It guards a read of the file and the write
// that follows it, so that no writer replaces what another wrote in between.
#pragma once

#include <windows.h>

#include <string>

#include "win/Resource.h"

// How long a writer waits for another to finish: far more than a read and a
// write of the largest file take, short enough that a writer stuck elsewhere
// costs the user a few seconds, not the host.
const DWORD kFileGuardWaitMs = 5000;

class CFileGuard {
public:
    // Waits up to waitMs for the guard of the file at path. A guard left by
    // a writer that ended without releasing it is taken over: the file it
    // was writing is whole either way, as every write replaces it in one
    // rename.
    CFileGuard(const std::wstring &path, DWORD waitMs = kFileGuardWaitMs);
    ~CFileGuard();
    CFileGuard(const CFileGuard &) = delete;
    CFileGuard &operator=(const CFileGuard &) = delete;

    bool Held() const { return m_fHeld; }
    // Why it is not held: ERROR_SHARING_VIOLATION when another writer kept
    // it past the wait, else the system's error.
    DWORD Error() const { return m_Error; }

private:
    win::unique_handle m_hMutex;
    bool m_fHeld;
    DWORD m_Error;
};

// The name of the guard of the file at path; empty when the path cannot be
// made full.
std::wstring FileGuardName(const std::wstring &path);
