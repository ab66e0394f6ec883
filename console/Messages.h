// The console programs' message table: every line they write, in Japanese
// when the user's UI language is Japanese and in English otherwise, each
// line wholly in one language.
#pragma once

#include <windows.h>

#include <string>

#include "report/Problem.h"

enum class Language { kEnglish, kJapanese };

// The user's UI language, which Wine takes from the Unix locale
// (LC_MESSAGES, LC_ALL, LANG).
Language UserLanguage();

// Why, in one line: where in the list it applies, then the reason with its
// facts. A problem of the recording names the recording.
std::wstring ProblemText(const CProblem &problem, Language language);

// The lines a program writes, each ending in a line break.
enum class ConsoleLine {
    kCannotReadChapterFile,
    kCannotWriteOutput,
    kCannotImportList,
    kCannotWriteChapterFile,
    kWillNotReplaceOutput,
};
// "program: what "file": why".
std::wstring FailureLine(const wchar_t *program, ConsoleLine what, const std::wstring &file,
                         const CProblem &problem, Language language);
std::wstring UnknownFormatLine(const wchar_t *program, const std::wstring &name, Language language);
std::wstring UnknownOptionLine(const wchar_t *program, const std::wstring &option,
                               Language language);
std::wstring OutOfMemoryLine(const wchar_t *program, Language language);

std::wstring ExportUsage(Language language);
std::wstring ImportUsage(Language language);

// What the importer did: how many of the list's chapters it added, how many
// of them the chapter file held already, how many the file holds now, and
// from which recording and how the positions came.
std::wstring ImportSummary(size_t added, size_t listed, size_t holds, const std::wstring &recording,
                           bool fromClock, Language language);
// How far the reading of the recording is, for a console (no line break).
std::wstring ProgressText(ULONGLONG done, ULONGLONG total, Language language);
