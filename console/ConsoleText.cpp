#include "ConsoleText.h"

#include <new>

#include "chapter/ChapterExport.h"
#include "chapter/ChapterFile.h"

void WriteText(DWORD stdHandle, const std::wstring &text) {
    const HANDLE handle = ::GetStdHandle(stdHandle);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0, written = 0;
    if (::GetConsoleMode(handle, &mode)) {
        ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const std::string bytes = EncodeUtf8(text);
    ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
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

int Fail(const wchar_t *program, const std::wstring &what, const std::wstring &path,
         const std::wstring &reason) {
    WriteError(std::wstring(program) + L": " + what + L" \"" + path + L"\": " + reason + L"\n");
    return kExitFailed;
}

int RunGuarded(const wchar_t *program, int (*run)(int, wchar_t **), int argc, wchar_t **argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        WriteError(std::wstring(program) + L": out of memory\n");
        return kExitFailed;
    }
}
