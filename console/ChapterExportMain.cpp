// Tavrel_ChapterExport FORMAT CHAPTER_FILE OUTPUT_FILE
//
// Converts one chapter file into a chapter format that video tools read, for
// scripts that convert many. The chapter file is read as the plug-in reads it
// and the output written as the plug-in writes its files. Exit status: 0 when
// the output is written; 1 when the chapter file cannot be read or the output
// cannot be written, with the file and the reason on standard error; 2 for
// wrong arguments, with the usage line.
#include <windows.h>

#include <string>

#include "ConsoleText.h"
#include "chapter/ChapterExport.h"
#include "chapter/ChapterFile.h"

namespace {

const wchar_t kProgram[] = L"Tavrel_ChapterExport";
const wchar_t kUsage[] =
    L"usage: Tavrel_ChapterExport FORMAT CHAPTER_FILE OUTPUT_FILE\n"
    L"FORMAT is one of ogm, ffmetadata, matroska, text\n";

int Run(int argc, wchar_t **argv) {
    if (argc != 4) {
        WriteError(kUsage);
        return kExitUsage;
    }
    ExportFormat format;
    if (!ParseExportFormat(argv[1], format)) {
        WriteError(std::wstring(kProgram) + L": unknown format \"" + argv[1] + L"\"\n" + kUsage);
        return kExitUsage;
    }
    const std::wstring input = argv[2], output = argv[3];
    CChapterData chapters;
    DWORD error = ERROR_SUCCESS;
    if (!CChapterFile::Read(input, chapters, error))
        return Fail(kProgram, L"cannot read chapter file", input, Reason(error));
    CChapterFileWriter writer;
    if (!ExportChapterFile(chapters, format, output, writer, &error))
        return Fail(kProgram, L"cannot write output file", output, Reason(error));
    return kExitDone;
}

}  // namespace

int wmain(int argc, wchar_t **argv) { return RunGuarded(kProgram, Run, argc, argv); }
