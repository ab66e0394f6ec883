/*
 * Starts a program, or this test program with one test selected, without a console to talk to, and
 * reads back how it ended. The caller owns the process handle it gets and passes it to ExitCodeOf.
 */
#include "support/ChildProcess.h"

namespace testing_support {

bool StartChildTest(const std::wstring &testName, win::unique_handle &process) {
    wchar_t program[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    return StartProgram(
        program, L"--gtest_filter=" + testName + L" --gtest_also_run_disabled_tests", process);
}

bool StartProgram(const std::wstring &program, const std::wstring &arguments,
                  win::unique_handle &process) {
    // The quotes keep a path with spaces one argument; the arguments go in as given, so the caller
    // quotes those.
    std::wstring command = L"\"" + program + L"\" " + arguments;
    // The child can use the NUL handle only if it is inheritable and CreateProcessW is told to
    // inherit.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    win::unique_hfile nul(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inherit, OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.get();
    startup.hStdOutput = nul.get();
    startup.hStdError = nul.get();
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &info))
        return false;
    ::CloseHandle(info.hThread);
    process.reset(info.hProcess);
    return true;
}

DWORD ExitCodeOf(const win::unique_handle &process, DWORD timeoutMs) {
    if (::WaitForSingleObject(process.get(), timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(process.get(), &code);
    return code;
}

std::wstring Variable(const wchar_t *name) {
    wchar_t value[1024] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
    // A value of 1,023 characters returns 1,023 and fits; one of 1,024 returns 1,025, the size
    // needed with its terminator, and gives an empty string.
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

}  // namespace testing_support
