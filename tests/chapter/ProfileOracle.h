// The Windows private-profile functions as the reference that the chapter
// file reader must equal.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "chapter/ChapterData.h"
#include "support/Chapters.h"

namespace chapter_test {

using testing_support::AnsiFile;
using testing_support::Chapter;
using testing_support::Utf16BeFile;
using testing_support::Utf16LeFile;
using testing_support::Utf8File;

// GetPrivateProfileStringW with an empty default into a buffer of size
// units. Windows documents the quotes around a value as dropped and a value
// too long for the buffer as cut to size - 1 units; Wine drops one unit too
// many when a quoted value's inner text is exactly size - 1 units long. One
// unit more is read and the answer cut to size - 1, which is the documented
// answer in every case.
std::wstring ProfileString(const std::wstring &path, const wchar_t *section, const wchar_t *key,
                           size_t size);
UINT ProfileInt(const std::wstring &path, const wchar_t *section, const wchar_t *key,
                INT defaultValue);

// The chapter list read key by key through the profile functions, as the
// chapter file was first read.
CChapterData *LoadKeyByKey(const std::wstring &path);

// Decodes a file that was saved here: UTF-16LE after its mark.
bool ReadSavedText(const std::wstring &path, std::wstring &text);

std::wstring Describe(const std::wstring &text);

// Same count, and the same four fields chapter by chapter.
::testing::AssertionResult SameChapters(const CChapterData &expected, const CChapterData &actual);

}  // namespace chapter_test
