// Tavrel_ChapterImport [--format FORMAT] CHAPTER_LIST RECORDING CHAPTER_FILE
//
// Adds the chapters of a list that another tool wrote to the chapter file of
// a recording, their times mapped to positions in the recording: for scripts
// that import many. The chapters already in the file stay, and the imported
// ones go among them as the edit dialog adds them; one at the time of a
// chapter in the file already is not added, wherever that chapter lies, so a
// second run of the same import, or the import of the file's own export,
// changes nothing (and leaves the file as it is). The file is written as the
// plug-in writes it. Exit status: 0 with one line on standard output saying
// how many of the list's chapters were added and how many the file holds
// now, from which recording and how; 1 when the list cannot be
// read or mapped, the recording cannot be read, or the chapter file is no
// chapter file or cannot be read whole or written, with the file and the
// reason on standard error and nothing written; 2 for wrong arguments, with
// the usage. "--help" or "-h" prints the usage on standard output. While the
// recording is read, standard error shows how far, when it is a console.
#include <windows.h>

#include <string>

#include "ConsoleText.h"
#include "Messages.h"
#include "chapter/ChapterFile.h"
#include "chapter/ChapterStore.h"
#include "import/ChapterImport.h"
#include "import/ChapterList.h"

namespace {

const wchar_t kProgram[] = L"Tavrel_ChapterImport";

struct Arguments {
    ChapterListFormat m_Format = ChapterListFormat::kAuto;
    std::wstring m_List, m_Recording, m_ChapterFile;
};

int Usage(const std::wstring &complaint, Language language) {
    WriteError(complaint + ImportUsage(language));
    return kExitUsage;
}

// kExitDone when the arguments make sense, kExitHelpShown after the usage
// on standard output, else the exit status.
int ParseArguments(int argc, wchar_t **argv, Arguments &arguments, Language language) {
    if (argc == 2 && IsHelp(argv[1])) {
        WriteOutput(ImportUsage(language));
        return kExitHelpShown;
    }
    int first = 1;
    if (argc > 1 && std::wstring(argv[1]) == L"--format") {
        if (argc < 3) return Usage(L"", language);
        if (!ParseChapterListFormat(argv[2], arguments.m_Format))
            return Usage(UnknownFormatLine(kProgram, argv[2], language), language);
        first = 3;
    } else if (argc > 1 && std::wstring(argv[1]).compare(0, 2, L"--") == 0) {
        return Usage(UnknownOptionLine(kProgram, argv[1], language), language);
    }
    if (argc - first != 3) return Usage(L"", language);
    arguments.m_List = argv[first];
    arguments.m_Recording = argv[first + 1];
    arguments.m_ChapterFile = argv[first + 2];
    return kExitDone;
}

int Failed(ConsoleLine what, const std::wstring &file, const CProblem &problem, Language language) {
    WriteError(FailureLine(kProgram, what, file, problem, language));
    return kExitFailed;
}

int Run(int argc, wchar_t **argv) {
    const Language language = UserLanguage();
    Arguments arguments;
    int status = kExitDone;
    if (EndsAfterArguments(ParseArguments(argc, argv, arguments, language), status)) return status;

    CChapterData chapters;
    CProblem problem;
    if (!CChapterFile::ReadForUpdate(arguments.m_ChapterFile, chapters, problem,
                                     ChapterFileCheck::kChapterFileOnly))
        return Failed(ConsoleLine::kCannotReadChapterFile, arguments.m_ChapterFile, problem,
                      language);
    CImportedChapters imported;
    bool mapped = false;
    {
        CConsoleProgress progress;
        mapped = ImportChapterList(arguments.m_List, arguments.m_Format, arguments.m_Recording,
                                   KnownPointsOf(chapters), imported, problem, &progress);
    }
    if (!mapped) return Failed(ConsoleLine::kCannotImportList, arguments.m_List, problem, language);

    // Into the file as it is now, not as it was before the recording was
    // read: chapters that the plug-in or another import saved meanwhile stay.
    size_t added = 0;
    CChapterUpdateOptions options;
    options.m_Check = ChapterFileCheck::kChapterFileOnly;
    const CChapterUpdate update = UpdateChapterFile(
        arguments.m_ChapterFile,
        [&](CChapterFileNow &now) {
            added = AddImported(now.m_Chapters, imported.m_Chapters);
            return added > 0;
        },
        options);
    if (update.m_Problem) {
        const bool read = update.m_Problem.m_Code != ProblemCode::kFileWrite &&
                          update.m_Problem.m_Code != ProblemCode::kChapterFileFull;
        return Failed(
            read ? ConsoleLine::kCannotReadChapterFile : ConsoleLine::kCannotWriteChapterFile,
            arguments.m_ChapterFile, update.m_Problem, language);
    }
    // What the file holds now, the chapters saved meanwhile among them.
    WriteOutput(ImportSummary(added, imported.m_Chapters.size(), update.m_pChapters->GetCount(),
                              arguments.m_Recording, imported.m_Method == MappingMethod::kClock,
                              language));
    return kExitDone;
}

}  // namespace

int wmain(int argc, wchar_t **argv) { return RunGuarded(kProgram, Run, argc, argv); }
