// File helpers for tests: fresh folders, whole-file reads and writes.
#pragma once

#include <windows.h>

#include <string>

#include "win/Resource.h"

namespace testing_support {

// The folder the running test program lives in, with a trailing backslash.
std::wstring ProgramFolder();
// A new, empty folder below the system's temporary folder.
std::wstring MakeTempFolder(const std::wstring &prefix);
// Removes a folder and everything below it.
void RemoveTree(const std::wstring &folder);
bool ReadBytes(const std::wstring &path, std::string &bytes);
bool WriteBytes(const std::wstring &path, const std::string &bytes);
bool FileExists(const std::wstring &path);
// The bytes of text in UTF-16 with its byte-order mark, as the plug-in
// writes its files.
std::string Utf16File(const std::wstring &text);
// Writes bytes, then makes the file size bytes long without writing the rest
// (zeros, sparse where the disk allows).
bool WriteBytesGrownTo(const std::wstring &path, const std::string &bytes, LONGLONG size);
// Delivers the messages waiting for this thread's windows.
void PumpMessages();

// A fresh folder from MakeTempFolder, removed with everything in it when its
// owner goes. Path() is empty when the folder could not be made.
class CTempFolder {
public:
    explicit CTempFolder(const std::wstring &prefix) : m_Path(MakeTempFolder(prefix)) {}
    virtual ~CTempFolder() { RemoveTree(m_Path); }
    CTempFolder(const CTempFolder &) = delete;
    CTempFolder &operator=(const CTempFolder &) = delete;

    const std::wstring &Path() const { return m_Path; }
    // The path of name inside the folder.
    std::wstring operator/(const std::wstring &name) const { return m_Path + L"\\" + name; }

private:
    std::wstring m_Path;
};

// A file held open as another program holds it: with the share mode given
// (0: nobody else may open it), until Release() or its owner goes.
class CHeldFile {
public:
    CHeldFile(const std::wstring &path, DWORD shareMode);
    virtual ~CHeldFile() { Release(); }
    CHeldFile(const CHeldFile &) = delete;
    CHeldFile &operator=(const CHeldFile &) = delete;

    bool IsHeld() const { return m_hFile != INVALID_HANDLE_VALUE; }
    void Release();

private:
    HANDLE m_hFile;
};

// The guard of the file at path (win/FileGuard.h) kept as another writer
// keeps it, on a thread of its own, until Release() or its owner goes: a
// writer on any thread of this process then waits for it as for another
// process's.
class CHeldGuard {
public:
    explicit CHeldGuard(const std::wstring &path);
    virtual ~CHeldGuard() { Release(); }
    CHeldGuard(const CHeldGuard &) = delete;
    CHeldGuard &operator=(const CHeldGuard &) = delete;

    bool IsHeld() const { return m_fHeld; }
    void Release();

private:
    static DWORD WINAPI Hold(void *pParam);

    std::wstring m_Path;
    win::unique_handle m_hLetGo;
    win::unique_handle m_hHeld;
    win::unique_handle m_hThread;
    bool m_fHeld;
};

}  // namespace testing_support
