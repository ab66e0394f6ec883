// Tavrel_ChapterImport [--format FORMAT] CHAPTER_LIST RECORDING CHAPTER_FILE
//
// Adds the chapters of a list that another tool wrote to the chapter file of
// a recording, their times mapped to positions in the recording: for scripts
// that import many. The chapters already in the file stay, and the imported
// ones go among them as the edit dialog adds them; one whose time and
// position are both in the file already is not added again, so a second run
// of the same import changes nothing (and leaves the file as it is). The
// file is written as the plug-in writes it. Exit status: 0 with one line on
// standard output saying what was added; 1 when the list cannot be read or
// mapped or the chapter file cannot be read whole or written, with the file
// and the reason on standard error and nothing written; 2 for wrong
// arguments, with the usage line.
#include <windows.h>

#include <cstdio>
#include <string>

#include "ConsoleText.h"
#include "chapter/ChapterFile.h"
#include "chapter/ChapterList.h"
#include "import/ChapterImport.h"

namespace {

const wchar_t kProgram[] = L"Tavrel_ChapterImport";
const wchar_t kUsage[] =
    L"usage: Tavrel_ChapterImport [--format FORMAT] CHAPTER_LIST RECORDING CHAPTER_FILE\n"
    L"FORMAT is one of ogm, ffmetadata, matroska, text (found from the list when not given)\n";

struct Arguments {
    ChapterListFormat m_Format = ChapterListFormat::kAuto;
    std::wstring m_List, m_Recording, m_ChapterFile;
};

int Usage(const std::wstring &complaint) {
    WriteError(complaint.empty() ? std::wstring(kUsage)
                                 : std::wstring(kProgram) + L": " + complaint + L"\n" + kUsage);
    return kExitUsage;
}

// kExitDone when the arguments make sense, else what the usage gave.
int ParseArguments(int argc, wchar_t **argv, Arguments &arguments) {
    int first = 1;
    if (argc > 1 && std::wstring(argv[1]) == L"--format") {
        if (argc < 3) return Usage(L"");
        if (!ParseChapterListFormat(argv[2], arguments.m_Format))
            return Usage(L"unknown format \"" + std::wstring(argv[2]) + L"\"");
        first = 3;
    } else if (argc > 1 && std::wstring(argv[1]).compare(0, 2, L"--") == 0) {
        return Usage(L"unknown option \"" + std::wstring(argv[1]) + L"\"");
    }
    if (argc - first != 3) return Usage(L"");
    arguments.m_List = argv[first];
    arguments.m_Recording = argv[first + 1];
    arguments.m_ChapterFile = argv[first + 2];
    return kExitDone;
}

std::wstring Summary(size_t added, size_t already, MappingMethod method) {
    return std::to_wstring(added) + (added == 1 ? L" chapter" : L" chapters") + L" added, " +
           std::to_wstring(already) + L" already in the chapter file; positions " +
           (method == MappingMethod::kClock
                ? L"from the recording's clock"
                : L"by interpolation through the chapters in the chapter file") +
           L"\n";
}

// "h:mm:ss.mmm".
std::wstring ClockText(DWORD ms) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%lu:%02lu:%02lu.%03lu", static_cast<unsigned long>(ms / 3600000),
                  static_cast<unsigned long>(ms / 60000 % 60),
                  static_cast<unsigned long>(ms / 1000 % 60),
                  static_cast<unsigned long>(ms % 1000));
    return text;
}

// The reason an import failed, until the console has its message table.
int ImportFailed(const Arguments &arguments, const CProblem &problem) {
    const wchar_t *what = L"cannot import chapter list";
    std::wstring reason = problem.m_Reason;
    switch (problem.m_Code) {
    case ProblemCode::kRecordingOpen:
        return Fail(kProgram, L"cannot open recording", arguments.m_Recording,
                    Reason(problem.m_SystemError));
    case ProblemCode::kClockUnreadable:
    case ProblemCode::kClockGaveUp:
        return Fail(kProgram, L"cannot read the clock of recording", arguments.m_Recording,
                    (problem.m_Code == ProblemCode::kClockGaveUp ? L"gave up: " : L"") +
                        Reason(problem.m_SystemError));
    case ProblemCode::kBeyondEnd:
        reason = L"チャプターの時刻 " + ClockText(problem.m_Time) + L" が録画の長さ " +
                 ClockText(problem.m_EndTime) + L" を超えています";
        break;
    case ProblemCode::kNoKnownPoints:
        reason = L"録画の時刻を読み取れず、位置の分かっている時刻もないため、チャプターの位置を"
                 L"決められません";
        break;
    default:
        break;
    }
    return Fail(kProgram, what, arguments.m_List, reason);
}

int Run(int argc, wchar_t **argv) {
    Arguments arguments;
    const int parsed = ParseArguments(argc, argv, arguments);
    if (parsed != kExitDone) return parsed;

    CChapterData chapters;
    DWORD error = ERROR_SUCCESS;
    if (!CChapterFile::ReadForUpdate(arguments.m_ChapterFile, chapters, error))
        return Fail(kProgram, L"cannot read chapter file", arguments.m_ChapterFile, Reason(error));
    CImportedChapters imported;
    CProblem problem;
    if (!ImportChapterList(arguments.m_List, arguments.m_Format, arguments.m_Recording,
                           KnownPointsOf(chapters), imported, problem, nullptr))
        return ImportFailed(arguments, problem);

    const size_t added = AddImported(chapters, imported.m_Chapters).size();
    if (added > 0) {
        CChapterFileWriter writer;
        if (!CChapterFile::Save(chapters, arguments.m_ChapterFile, writer, &error))
            return Fail(kProgram, L"cannot write chapter file", arguments.m_ChapterFile,
                        error == ERROR_FILE_TOO_LARGE
                            ? L"more than " + std::to_wstring(kMaxChapterCount) + L" chapters or " +
                                  std::to_wstring(kMaxChapterFileBytes) +
                                  L" bytes, the most a chapter file may hold"
                            : Reason(error));
    }
    WriteOutput(Summary(added, imported.m_Chapters.size() - added, imported.m_Method));
    return kExitDone;
}

}  // namespace

int wmain(int argc, wchar_t **argv) { return RunGuarded(kProgram, Run, argc, argv); }
