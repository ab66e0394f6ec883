// The chapters of one recording in the chapter formats that video tools read:
//
// - ogm: "CHAPTERnn=hh:mm:ss.mmm" and "CHAPTERnnNAME=title" (mkvmerge,
//   MP4Box, chapter editors); UTF-8 with a byte-order mark, CR LF.
// - ffmetadata: ffmpeg's metadata file, one [CHAPTER] per chapter in
//   milliseconds; UTF-8 without a byte-order mark, LF.
// - matroska: Matroska chapter XML, one edition, titles in Japanese ("jpn");
//   UTF-8, LF.
// - text: one line per chapter, the time as the chapter lists show it, a
//   tab and the title; UTF-8 with a byte-order mark, CR LF (the clipboard
//   takes the same lines as Unicode text).
//
// Every format lists the chapters by ascending time, chapters of equal time
// in list order. Titles keep every character, those outside the Basic
// Multilingual Plane too; a format's special characters are escaped as the
// tools that read it expect; control characters that a format cannot carry
// become spaces. An empty title stays empty in every format.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "chapter/ChapterData.h"
#include "win/FileReplace.h"

enum class ExportFormat { kOgm, kFfMetadata, kMatroska, kText };

// The format called name: "ogm", "ffmetadata", "matroska" or "text", in any
// letter case.
bool ParseExportFormat(const std::wstring &name, ExportFormat &format);

// Copies of the chapters in the order every format lists them.
std::vector<CChapterInfo> ExportOrder(const CChapterData &data);

// The whole file in the format, as bytes.
std::string ExportChapters(const CChapterData &data, ExportFormat format);

// UTF-8 of UTF-16 text; a surrogate without its partner becomes U+FFFD.
std::string EncodeUtf8(const std::wstring &text);

// The text form as lines that each end in CR LF, without a byte-order mark.
std::wstring ChapterText(const CChapterData &data);

// Writes the export to path as the chapter store writes its files: the file
// there is replaced whole or, on failure, left as it was. The error code on
// failure is as for ReplaceFileWith.
bool ExportChapterFile(const CChapterData &data, ExportFormat format, const std::wstring &path,
                       CFileWriter &writer, DWORD *pError = nullptr);
