// The Windows private-profile functions as the reference that the chapter
// file reader must equal, and small builders for test files.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "chapter/ChapterData.h"

namespace chapter_test {

// GetPrivateProfileStringW with an empty default into a buffer of size
// units. Windows documents the quotes around a value as dropped and a value
// too long for the buffer as cut to size - 1 units; Wine drops one unit too
// many when a quoted value's inner text is exactly size - 1 units long. One
// unit more is read and the answer cut to size - 1, which is the documented
// answer in every case.
std::wstring ProfileString(const std::wstring &path, const wchar_t *section, const wchar_t *key,
                           size_t size);
UINT ProfileInt(const std::wstring &path, const wchar_t *section, const wchar_t *key, INT defaultValue);

// The chapter list read key by key through the profile functions, as the
// chapter file was first read.
CChapterData *LoadKeyByKey(const std::wstring &path);

// Chapter file bytes in each encoding that the reader accepts.
std::string Utf16LeFile(const std::wstring &text);  // with byte-order mark
std::string Utf16BeFile(const std::wstring &text);  // with byte-order mark
std::string Utf8File(const std::wstring &text);     // with byte-order mark
std::string AnsiFile(const std::wstring &text);     // the ANSI code page, no mark

// Decodes a file that was saved here: UTF-16LE after its mark.
bool ReadSavedText(const std::wstring &path, std::wstring &text);

std::wstring Describe(const std::wstring &text);

CChapterInfo Chapter(DWORD posLow, DWORD posHigh, DWORD time, const std::wstring &text);

// Same count, and the same four fields chapter by chapter.
::testing::AssertionResult SameChapters(const CChapterData &expected, const CChapterData &actual);

}  // namespace chapter_test
