// Tavrel_ChapterExport [-y] FORMAT CHAPTER_FILE OUTPUT_FILE
//
// Converts one chapter file into a chapter format that video tools read, for
// scripts that convert many. The chapter file is read as the plug-in reads it
// and the output written as the plug-in writes its files; an OUTPUT_FILE of
// "-" is standard output. A file at OUTPUT_FILE is replaced only when it is a
// chapter list or empty, or with "-y" ("--overwrite"), and never when it is
// CHAPTER_FILE itself: the importer takes its chapter file last, and an
// export with the importer's arguments must not overwrite a recording. Exit
// status: 0 when the output is written; 1 when the chapter file cannot be
// read or is no chapter file, or the file at the output is one not to
// replace (then nothing is written), or the output cannot be written, with
// the file and the reason on standard error; 2 for wrong arguments, with the
// usage. "--help" or "-h" prints the usage on standard output.
#include <windows.h>

#include <string>

#include "ConsoleText.h"
#include "Messages.h"
#include "OutputCheck.h"
#include "chapter/ChapterExport.h"
#include "chapter/ChapterFile.h"
#include "win/FileGuard.h"

namespace {

const wchar_t kProgram[] = L"Tavrel_ChapterExport";

struct Arguments {
    bool m_Overwrite = false;
    ExportFormat m_Format = ExportFormat::kText;
    std::wstring m_Input, m_Output;
};

int Usage(const std::wstring &complaint, Language language) {
    WriteError(complaint + ExportUsage(language));
    return kExitUsage;
}

bool IsOverwrite(const std::wstring &argument) {
    return argument == L"-y" || argument == L"--overwrite";
}

// kExitDone when the arguments make sense, kExitHelpShown after the usage
// on standard output, else the exit status.
int ParseArguments(int argc, wchar_t **argv, Arguments &arguments, Language language) {
    if (argc == 2 && IsHelp(argv[1])) {
        WriteOutput(ExportUsage(language));
        return kExitHelpShown;
    }
    int first = 1;
    for (; first < argc && IsOverwrite(argv[first]); ++first) arguments.m_Overwrite = true;
    if (first < argc && argv[first][0] == L'-' && !IsHelp(argv[first]))
        return Usage(UnknownOptionLine(kProgram, argv[first], language), language);
    if (argc - first != 3) return Usage(L"", language);
    if (!ParseExportFormat(argv[first], arguments.m_Format))
        return Usage(UnknownFormatLine(kProgram, argv[first], language), language);
    arguments.m_Input = argv[first + 1];
    arguments.m_Output = argv[first + 2];
    return kExitDone;
}

int Run(int argc, wchar_t **argv) {
    const Language language = UserLanguage();
    Arguments arguments;
    int status = kExitDone;
    if (EndsAfterArguments(ParseArguments(argc, argv, arguments, language), status)) return status;
    const ExportFormat format = arguments.m_Format;
    const std::wstring &input = arguments.m_Input, &output = arguments.m_Output;
    CChapterData chapters;
    CProblem problem;
    if (!CChapterFile::Read(input, chapters, problem, ChapterFileCheck::kChapterFileOnly)) {
        WriteError(
            FailureLine(kProgram, ConsoleLine::kCannotReadChapterFile, input, problem, language));
        return kExitFailed;
    }
    if (!MayWriteOutput(input, output, arguments.m_Overwrite, problem)) {
        WriteError(
            FailureLine(kProgram, ConsoleLine::kWillNotReplaceOutput, output, problem, language));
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
        problem = FileProblemAt(ProblemCode::kFileWrite, output, error);
    }
    WriteError(FailureLine(kProgram, ConsoleLine::kCannotWriteOutput, output, problem, language));
    return kExitFailed;
}

}  // namespace

int wmain(int argc, wchar_t **argv) { return RunGuarded(kProgram, Run, argc, argv); }
