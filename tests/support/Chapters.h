// Chapters and chapter files as the tests make them: one chapter builder,
// and the bytes of a chapter file's text in each encoding the profile
// functions read.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "chapter/ChapterData.h"

namespace testing_support {

CChapterInfo Chapter(ULONGLONG position, DWORD time, const std::wstring &title);
// Chapters 0..n-1 at positions 1000, 2000, ..., times 0, 100, ..., titled
// "c0", "c1", ...
std::vector<CChapterInfo> NumberedChapters(int n);
// A chapter list of these chapters, in this order.
std::unique_ptr<CChapterData> ChapterList(const std::vector<CChapterInfo> &chapters);
// The text of a chapter file that holds these chapters, one key a line as
// the profile functions read them; encode it with one of the encoders below.
std::wstring ChapterFileText(const std::vector<CChapterInfo> &chapters);

// UTF-8 without a mark and Shift_JIS (code page 932, whatever the ANSI code
// page) for the chapter lists that other tools write.
enum Encoding {
    ENCODING_ANSI,
    ENCODING_UTF8_BOM,
    ENCODING_UTF16LE_BOM,
    ENCODING_UTF16BE_BOM,
    ENCODING_UTF8,
    ENCODING_SHIFT_JIS
};
std::string Encode(const std::wstring &text, Encoding encoding);

inline std::string Utf16LeFile(const std::wstring &text) {
    return Encode(text, ENCODING_UTF16LE_BOM);
}
inline std::string Utf16BeFile(const std::wstring &text) {
    return Encode(text, ENCODING_UTF16BE_BOM);
}
inline std::string Utf8File(const std::wstring &text) { return Encode(text, ENCODING_UTF8_BOM); }
// The ANSI code page, no mark.
inline std::string AnsiFile(const std::wstring &text) { return Encode(text, ENCODING_ANSI); }

}  // namespace testing_support
