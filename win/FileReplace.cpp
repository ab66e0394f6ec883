#include "win/FileReplace.h"

#include "win/Resource.h"

namespace {

// The error of the step that failed, taken before the clean-up calls that
// follow it overwrite it.
DWORD LastErrorOr(DWORD fallback) {
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? error : fallback;
}

class CBytes : public CFileContent {
public:
    CBytes(const void *data, DWORD size) : m_pData(data), m_Size(size) {}
    bool WriteTo(HANDLE file, CFileWriter &writer) const override {
        return writer.Write(file, m_pData, m_Size);
    }

private:
    const void *m_pData;
    DWORD m_Size;
};

bool WriteTemporary(const std::wstring &temporary, const CFileContent &content, CFileWriter &writer,
                    DWORD &error) {
    win::unique_hfile file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error = LastErrorOr(ERROR_WRITE_FAULT);
        return false;
    }
    ::SetLastError(ERROR_SUCCESS);
    // Flushed before the rename: the new name must never point at data that
    // has not reached the disk.
    const bool written = content.WriteTo(file.get(), writer) && ::FlushFileBuffers(file.get());
    if (!written) error = LastErrorOr(ERROR_WRITE_FAULT);
    file.reset();
    if (!written) ::DeleteFileW(temporary.c_str());
    return written;
}

// A reader that holds the file open a moment without leaving it to be
// deleted (Wine asks that of every reader) makes the rename fail with access
// denied or a sharing violation: tried again for about half a second.
bool MoveOver(const std::wstring &temporary, const std::wstring &target) {
    const int kTries = 20;
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(temporary.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = ::GetLastError();
        if (attempt == kTries || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION))
            return false;
        ::Sleep(25);
        ::SetLastError(error);
    }
}

}  // namespace

bool CFileWriter::Write(HANDLE file, const void *data, DWORD size) {
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        DWORD written = 0;
        if (!::WriteFile(file, bytes, size, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

std::wstring ExtendedPath(const std::wstring &path) {
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::wstring();
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
    if (length == 0 || length >= needed) return std::wstring();
    full.resize(length);
    if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0) return full;
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool ReplaceFileWith(const std::wstring &path, const void *data, DWORD size, CFileWriter &writer,
                     DWORD *pError) {
    return ReplaceFileWith(path, CBytes(data, size), writer, pError);
}

bool ReplaceFileWith(const std::wstring &path, const CFileContent &content, CFileWriter &writer,
                     DWORD *pError) {
    DWORD error = ERROR_INVALID_NAME;
    const std::wstring target = path.empty() ? std::wstring() : ExtendedPath(path);
    bool replaced = false;
    if (!target.empty()) {
        const std::wstring temporary = target + L".tmp";
        if (WriteTemporary(temporary, content, writer, error)) {
            replaced = MoveOver(temporary, target);
            if (!replaced) {
                error = LastErrorOr(ERROR_WRITE_FAULT);
                ::DeleteFileW(temporary.c_str());
            }
        }
    }
    if (!replaced && pError != nullptr) *pError = error;
    return replaced;
}
