// Writing a file so that a crash, a kill or a full disk leaves the old file
// whole: the bytes go to a temporary file beside it, which is flushed and
// then replaces the file in one rename. Chapter files, exports and the
// settings file are all written this way.
#pragma once

#include <windows.h>

#include <string>

// Where the bytes of a write go. Tests put a writer in its place that fails
// as a full disk does.
class CFileWriter {
public:
    virtual ~CFileWriter() {}
    // Writes all size bytes to the open file; false when it could not.
    virtual bool Write(HANDLE file, const void *data, DWORD size);
};

// The full path with the "\\?\" prefix, so that a temporary name may run past
// MAX_PATH; empty when the path cannot be made full.
std::wstring ExtendedPath(const std::wstring &path);

// The bytes a replace writes, handed to the writer in pieces by WriteTo,
// which is false once a piece could not be written.
class CFileContent {
public:
    virtual ~CFileContent() {}
    virtual bool WriteTo(HANDLE file, CFileWriter &writer) const = 0;
};

// ReplaceFileWith for content that is written as it is made.
bool ReplaceFileWith(const std::wstring &path, const CFileContent &content, CFileWriter &writer,
                     DWORD *pError = nullptr);

// Replaces the file at path with the size bytes at data, through
// "<path>.tmp". On failure the file at path is as it was, no temporary file
// is left, and false comes back with the system's error code in *pError
// (ERROR_WRITE_FAULT when the writer gave none), unless pError is null.
bool ReplaceFileWith(const std::wstring &path, const void *data, DWORD size, CFileWriter &writer,
                     DWORD *pError = nullptr);
