// Tavrel_ChapterExport FORMAT CHAPTER_FILE OUTPUT_FILE
//
// Converts one chapter file into a chapter format that video tools read, for
// scripts that convert many. The chapter file is read as the plug-in reads it
// and the output written as the plug-in writes its files. Exit status: 0 when
// the output is written; 1 when the chapter file cannot be read or the output
// cannot be written, with the file and the reason on standard error; 2 for
// wrong arguments, with the usage line.
#include <windows.h>

#include <new>
#include <string>

#include "chapter/ChapterExport.h"
#include "chapter/ChapterFile.h"

namespace {

const int kExitWritten = 0;
const int kExitFileFailed = 1;
const int kExitUsage = 2;

const wchar_t kProgram[] = L"Tavrel_ChapterExport";
const wchar_t kUsage[] =
    L"usage: Tavrel_ChapterExport FORMAT CHAPTER_FILE OUTPUT_FILE\n"
    L"FORMAT is one of ogm, ffmetadata, matroska, text\n";

// A console gets the text as it is; a pipe or a file gets UTF-8.
void WriteError(const std::wstring &text) {
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0, written = 0;
    if (::GetConsoleMode(err, &mode)) {
        ::WriteConsoleW(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const std::string bytes = EncodeUtf8(text);
    ::WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring Reason(DWORD error) {
    if (error == ERROR_FILE_TOO_LARGE)
        return L"larger than " + std::to_wstring(kMaxChapterFileBytes) +
               L" bytes, the most a chapter file may hold";
    wchar_t *buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    if (buffer != nullptr) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    if (text.empty()) text = L"system error";
    return text + L" (error " + std::to_wstring(error) + L")";
}

int Fail(const std::wstring &what, const std::wstring &path, DWORD error) {
    WriteError(std::wstring(kProgram) + L": " + what + L" \"" + path + L"\": " + Reason(error) +
               L"\n");
    return kExitFileFailed;
}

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
        return Fail(L"cannot read chapter file", input, error);
    CChapterFileWriter writer;
    if (!ExportChapterFile(chapters, format, output, writer, &error))
        return Fail(L"cannot write output file", output, error);
    return kExitWritten;
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc &) {
        WriteError(std::wstring(kProgram) + L": out of memory\n");
        return kExitFileFailed;
    }
}
