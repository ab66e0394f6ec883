/*
 * Sends text and bytes to the standard handles, choosing console calls or plain file writes by
 * looking at the handle on each write, so redirecting one stream leaves the other as it was. The
 * progress line and the out-of-memory message take the same path to standard error. The progress
 * object keeps the text it showed last, both to skip repeats and to know how much to wipe.
 */
#include "ConsoleText.h"

#include <new>

#include "Messages.h"
#include "chapter/ChapterExport.h"

namespace {

// GetConsoleMode succeeds only on a console handle, which is the whole test; the mode itself is
// not used.
bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

bool WriteAll(HANDLE handle, const char *bytes, size_t size) {
    while (size > 0) {
        DWORD written = 0;
        // WriteFile takes a DWORD count, so at most 0x10000000 bytes go at once. The loop carries
        // on after a short write, and a write of zero bytes counts as failure, since it would
        // otherwise repeat forever.
        const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
        if (!::WriteFile(handle, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

}  // namespace

void WriteText(DWORD stdHandle, const std::wstring &text) {
    const HANDLE handle = ::GetStdHandle(stdHandle);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    if (IsConsole(handle)) {
        DWORD written = 0;
        ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const std::string bytes = EncodeUtf8(text);
    WriteAll(handle, bytes.data(), bytes.size());
}

bool WriteOutputBytes(const std::string &bytes) {
    const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    if (!IsConsole(handle)) return WriteAll(handle, bytes.data(), bytes.size());
    const size_t mark = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const int size = static_cast<int>(bytes.size() - mark);
    // MultiByteToWideChar fails on a length of 0, so empty output, or a mark alone, is answered
    // here as success.
    if (size == 0) return true;
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data() + mark, size, nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data() + mark, size, &text[0], length);
    DWORD written = 0;
    return ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written,
                           nullptr) != FALSE;
}

bool IsHelp(const std::wstring &argument) { return argument == L"--help" || argument == L"-h"; }

CConsoleProgress::CConsoleProgress() : m_fConsole(IsConsole(::GetStdHandle(STD_ERROR_HANDLE))) {}

CConsoleProgress::~CConsoleProgress() {
    if (!m_fConsole || m_Shown.empty()) return;
    WriteError(L"\r" + std::wstring(m_Shown.size(), L' ') + L"\r");
}

bool CConsoleProgress::Report(ULONGLONG done, ULONGLONG total) {
    if (!m_fConsole) return true;
    const std::wstring text = ProgressText(done, total, UserLanguage());
    // Calls that fall within the same whole percent write nothing.
    if (text == m_Shown) return true;
    m_Shown = text;
    WriteError(L"\r" + text);
    return true;
}

int RunGuarded(const wchar_t *program, int (*run)(int, wchar_t **), int argc, wchar_t **argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        // By now unwinding has destroyed the progress object of the body, so its line is cleared
        // before this message appears.
        WriteError(OutOfMemoryLine(program, UserLanguage()));
        return kExitFailed;
    }
}
