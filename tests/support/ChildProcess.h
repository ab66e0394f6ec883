// This test program run again as a child process, for a test that needs a
// process of its own to end or to kill.
#pragma once

#include <windows.h>

#include <string>

#include "win/Resource.h"

namespace testing_support {

// Starts this program with only testName (disabled tests included), its
// standard handles on NUL. The child learns what to do from environment
// variables the parent has set.
bool StartChildTest(const std::wstring &testName, win::unique_handle &process);
// Starts program (a full path) with the arguments, its standard handles on
// NUL, as a script would run a console program.
bool StartProgram(const std::wstring &program, const std::wstring &arguments,
                  win::unique_handle &process);
// The exit code of a process once it has ended; STILL_ACTIVE after timeoutMs.
DWORD ExitCodeOf(const win::unique_handle &process, DWORD timeoutMs = 60000);
// An environment variable's value; empty when unset or longer than 1,023.
std::wstring Variable(const wchar_t *name);

}  // namespace testing_support
