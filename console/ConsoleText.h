// What the console programs share: their exit statuses and how they write to
// standard output and standard error.
#pragma once

#include <windows.h>

#include <string>

const int kExitDone = 0;
const int kExitFailed = 1;
const int kExitUsage = 2;

// A console gets the text as it is; a pipe or a file gets UTF-8.
void WriteText(DWORD stdHandle, const std::wstring &text);
inline void WriteError(const std::wstring &text) { WriteText(STD_ERROR_HANDLE, text); }
inline void WriteOutput(const std::wstring &text) { WriteText(STD_OUTPUT_HANDLE, text); }

// The system's text for an error code, with the code; a chapter file over its
// size limit says so.
std::wstring Reason(DWORD error);

// "program: what "path": reason" on standard error; returns kExitFailed.
int Fail(const wchar_t *program, const std::wstring &what, const std::wstring &path,
         const std::wstring &reason);

// Runs the program's body; running out of memory ends it with kExitFailed.
int RunGuarded(const wchar_t *program, int (*run)(int, wchar_t **), int argc, wchar_t **argv);
