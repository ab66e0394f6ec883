// Tavrel_ChapterExport FORMAT CHAPTER_FILE OUTPUT_FILE
//
// Converts one chapter file into a chapter format that video tools read, for
// scripts that convert many. The chapter file is read as the plug-in reads it
// and the output written as the plug-in writes its files; an OUTPUT_FILE of
// "-" is standard output. Exit status: 0 when the output is written; 1 when
// the chapter file cannot be read or is no chapter file (then nothing is
// written) or the output cannot be written, with the file and the reason on
// standard error; 2 for wrong arguments, with the usage. "--help" or "-h"
// prints the usage on standard output.
#include <windows.h>

#include <string>

#include "ConsoleText.h"
#include "Messages.h"
#include "chapter/ChapterExport.h"
#include "chapter/ChapterFile.h"
#include "win/FileGuard.h"

namespace {

const wchar_t kProgram[] = L"Tavrel_ChapterExport";

int Run(int argc, wchar_t **argv) {
    const Language language = UserLanguage();
    if (argc == 2 && IsHelp(argv[1])) {
        WriteOutput(ExportUsage(language));
        return kExitDone;
    }
    if (argc != 4) {
        WriteError(ExportUsage(language));
        return kExitUsage;
    }
    ExportFormat format;
    if (!ParseExportFormat(argv[1], format)) {
        WriteError(UnknownFormatLine(kProgram, argv[1], language) + ExportUsage(language));
        return kExitUsage;
    }
    const std::wstring input = argv[2], output = argv[3];
    CChapterData chapters;
    CProblem problem;
    if (!CChapterFile::Read(input, chapters, problem, ChapterFileCheck::kChapterFileOnly)) {
        WriteError(
            FailureLine(kProgram, ConsoleLine::kCannotReadChapterFile, input, problem, language));
        return kExitFailed;
    }
    if (output == L"-") {
        if (WriteOutputBytes(ExportChapters(chapters, format))) return kExitDone;
        problem = MakeProblem(ProblemCode::kFileWrite);
        problem.m_SystemError = ::GetLastError();
    } else {
        // Under the output's guard: no writer of the plug-in's or of another
        // program of these may replace it while this writes.
        const CFileGuard guard(output);
        CFileWriter writer;
        DWORD error = guard.Error();
        if (guard.Held() && ExportChapterFile(chapters, format, output, writer, &error))
            return kExitDone;
        problem = MakeProblem(ProblemCode::kFileWrite);
        problem.m_SystemError = error;
    }
    WriteError(FailureLine(kProgram, ConsoleLine::kCannotWriteOutput, output, problem, language));
    return kExitFailed;
}

}  // namespace

int wmain(int argc, wchar_t **argv) { return RunGuarded(kProgram, Run, argc, argv); }
