// What the console programs share: their exit statuses and how they write to
// standard output and standard error.
#pragma once

#include <windows.h>

#include <string>

#include "report/Progress.h"

const int kExitDone = 0;
const int kExitFailed = 1;
const int kExitUsage = 2;
// Not an exit status: the argument parsers' word for a usage shown on
// request, after which the program ends with kExitDone.
const int kExitHelpShown = -1;

// Whether the program ends once its arguments are parsed (kExitDone: they
// make sense and it goes on), with the exit status in status.
inline bool EndsAfterArguments(int parsed, int &status) {
    status = parsed == kExitHelpShown ? kExitDone : parsed;
    return parsed != kExitDone;
}

// A console gets the text as it is; a pipe or a file gets UTF-8.
void WriteText(DWORD stdHandle, const std::wstring &text);
inline void WriteError(const std::wstring &text) { WriteText(STD_ERROR_HANDLE, text); }
inline void WriteOutput(const std::wstring &text) { WriteText(STD_OUTPUT_HANDLE, text); }
// UTF-8 bytes to standard output: as they are to a pipe or a file, as text
// (without a byte-order mark) to a console. False when they could not all
// be written.
bool WriteOutputBytes(const std::string &bytes);

// "--help" or "-h".
bool IsHelp(const std::wstring &argument);

// How far the reading of the recording is, on standard error while that is
// a console: one line, written again in place, cleared at the end.
class CConsoleProgress : public CJobProgress {
public:
    CConsoleProgress();
    ~CConsoleProgress() override;
    CConsoleProgress(const CConsoleProgress &) = delete;
    CConsoleProgress &operator=(const CConsoleProgress &) = delete;

    bool Report(ULONGLONG done, ULONGLONG total) override;

private:
    bool m_fConsole;
    std::wstring m_Shown;
};

// Runs the program's body; running out of memory ends it with kExitFailed.
int RunGuarded(const wchar_t *program, int (*run)(int, wchar_t **), int argc, wchar_t **argv);
