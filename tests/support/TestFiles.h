// File helpers for tests: fresh folders, whole-file reads and writes.
#pragma once

#include <windows.h>

#include <string>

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

}  // namespace testing_support
