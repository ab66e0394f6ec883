// Chapter files made up by the soak suites: well-formed ones in every
// encoding the profile functions read, and hostile ones.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "SoakSupport.h"
#include "chapter/ChapterData.h"
#include "support/Chapters.h"

namespace soak {

typedef std::vector<CChapterInfo> Chapters;

bool SameChapters(const Chapters &a, const Chapters &b);
std::string Describe(const Chapters &chapters);
// What CChapterData::Load makes of the file at path, as a plain list; the
// plug-in's copy of the same code is what the walk checks against it.
Chapters LoadReference(const std::wstring &path, bool *pFound = nullptr);

using testing_support::Encode;
using testing_support::Encoding;
using testing_support::ENCODING_ANSI;
using testing_support::ENCODING_UTF16BE_BOM;
using testing_support::ENCODING_UTF16LE_BOM;
using testing_support::ENCODING_UTF8_BOM;

// A title for a chapter: plain, quoted, blank-edged, Japanese, with ini
// characters, at and past the 1,022-unit limit. asciiOnly for files in the
// ANSI code page.
std::wstring RandomTitle(CRandom &random, bool asciiOnly);
// A 64-bit position split into halves, drawn from the interesting ranges.
ULONGLONG RandomPosition(CRandom &random);
DWORD RandomTime(CRandom &random);
Chapters RandomChapters(CRandom &random, int maxCount, bool asciiOnly);

// A chapter file in the layout the plug-in writes, with variations that
// the profile functions accept: "PowHigh" for "PosHigh", keys in another
// order, a "Count" that differs from the keys present, other sections.
std::string RandomChapterFile(CRandom &random, const Chapters &chapters);

struct HostileFile {
    std::string Bytes;
    std::string Kind;
};
// One hostile file. With large, some are megabytes long.
HostileFile RandomHostileFile(CRandom &random, bool large);
// A file just past the size limit the reader documents, and one at it.
HostileFile OversizedFile();
HostileFile LargestReadableFile();

}  // namespace soak
