// Chapter lists that other tools write, read as times and titles: the four
// export formats (chapter/ChapterExport.h), found from the content or as
// chosen. Each format has a reader of its own (import/ListReaders.h) that
// knows its content when it sees it.
//
// - ogm: "CHAPTERnn=H:MM:SS.fff" and "CHAPTERnnNAME=title", the keyword in
//   capitals as mkvmerge takes it; a time and its name are paired by their
//   number, wherever they stand; a missing name is an empty title.
// - ffmetadata: ";FFMETADATA1", then the [CHAPTER] sections with TIMEBASE
//   (nanoseconds where there is none, as ffmpeg reads it), START and title;
//   the backslash escapes undone; other sections and END ignored.
// - matroska: Matroska chapter XML through XmlLite, with no DTD processed;
//   the default edition, else the first; nested atoms in document order,
//   hidden ones (with their children) and disabled ones left out; the first
//   Japanese display's string, else the first one's.
// - text: the time as the chapter lists show it, a tab and the title.
//
// Bytes are UTF-8 with or without a byte-order mark or UTF-16 with its mark;
// bytes that are not UTF-8 are read in the Japanese code page (932). XML is
// decoded as its own mark or declaration says. Titles take the shape that
// the chapter file gives them: a line break (CR, LF or CR LF) becomes one
// space, and a title is cut to kMaxTitleUnits on a whole character.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "report/Problem.h"
#include "report/Progress.h"

enum class ChapterListFormat { kAuto, kOgm, kFfMetadata, kMatroska, kText };

// "ogm", "ffmetadata", "matroska", "text" (the exporter's names) in any
// letter case; false for anything else.
bool ParseChapterListFormat(const std::wstring &name, ChapterListFormat &format);

struct CListedChapter {
    DWORD m_Time;
    std::wstring m_Title;
};

// The chapters of a list in the list's order (chapters at one time keep it).
// False with the problem (its m_Line, or m_Line and m_Column in XML, where
// they apply) when the bytes are not a chapter list, are malformed, or break
// a limit: a time over 4,294,967,295 ms (kTimeTooLate), more than
// kMaxChapterCount chapters (kTooManyChapters, m_Value the limit), no
// chapter at all (kNoChapters), or, with progress, a stop asked for on the
// way (kCancelled). chapters is then left as it was.
bool ParseChapterList(const std::string &bytes, ChapterListFormat format,
                      std::vector<CListedChapter> &chapters, CProblem &problem,
                      const CJobProgress *progress = nullptr);

// Whether the file at path is no larger than a list may be and reads as a
// list with kAuto, or would but for having no chapter, as an empty file, a
// file of blanks and the exporter's lists of no chapters do. The start alone
// is not enough: the Matroska probe takes anything that begins with "<", a
// web page or another tool's XML too.
bool IsChapterListFile(const std::wstring &path);

// Reads the file (a file over kMaxChapterFileBytes is refused without being
// read: kFileTooLarge) and parses it; every problem names the file. With
// progress, a stop asked for ends the read (the one under way as well) and
// the parse.
bool ReadChapterList(const std::wstring &path, ChapterListFormat format,
                     std::vector<CListedChapter> &chapters, CProblem &problem,
                     CJobProgress *progress = nullptr);
