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
// An environment variable's value; empty when unset or longer than 1,023.
std::wstring Variable(const wchar_t *name);

}  // namespace testing_support
