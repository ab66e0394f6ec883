// The chapter file: one section "Settings" with "Count" and, per chapter i,
// "Time_i", "PosLow_i", "PosHigh_i" and "Text_i" ("PowHigh_i" is read as an
// old spelling of "PosHigh_i", never written).
//
// The file is read in one pass and written in one piece; the reader gives for
// every key what GetPrivateProfileIntW / GetPrivateProfileStringW give, and
// the files written are UTF-16LE with a byte-order mark, which those
// functions read as Unicode. A save goes to a temporary file beside the
// chapter file that then replaces it in one rename, so the old file stays
// whole until the new one is complete.
#pragma once

#include <windows.h>

#include <string>

#include "chapter/ChapterData.h"
#include "report/Problem.h"
#include "win/FileReplace.h"

// A hostile "Count" must not make a load run without bound: at most this many
// chapters are read, and a save of a longer list is refused.
const DWORD kMaxChapterCount = 100000;
// Larger files are not read (they load as an empty list), and a save whose
// file would be larger is refused, so every file written can be read back.
// 32 MiB holds 100,000 chapters with titles of about 80 characters, or
// 10,000 chapters with titles of the full 1,022.
const DWORD kMaxChapterFileBytes = 32u * 1024u * 1024u;

// Whether a file that is no chapter file (no "Settings" section with a
// "Count") is read as an empty list, as the plug-in reads it so that a
// damaged file never stops the host, or refused (kNotChapterFile), as the
// console programs refuse it.
enum class ChapterFileCheck { kAnyFile, kChapterFileOnly };

class CChapterFile {
public:
    // Appends the chapters of a decoded chapter file to data. False when the
    // text has no "Settings" section with a "Count": no chapter file.
    static bool Parse(const std::wstring &text, CChapterData &data);
    // The whole text of the file for data, byte-order mark first. Line
    // breaks in titles become spaces, and a title that the profile functions
    // would trim or unquote is written in quotes.
    static std::wstring Format(const CChapterData &data);

    static std::unique_ptr<CChapterData> Load(const std::wstring &path);
    // Appends the chapters of the file at path to data, as Load reads them.
    // False when there is nothing to read, with the problem naming the file:
    // kFileTooLarge for a file over kMaxChapterFileBytes, kIsFolder for a
    // folder, kFileRead with the system's error otherwise. Load takes such a
    // file as an empty list.
    static bool Read(const std::wstring &path, CChapterData &data, CProblem &problem,
                     ChapterFileCheck check = ChapterFileCheck::kAnyFile);
    // Read, for a file about to be written again: one that is not there yet
    // gives no chapters and true; one that is there must be read whole, or
    // the save after would replace it with less.
    static bool ReadForUpdate(const std::wstring &path, CChapterData &data, CProblem &problem,
                              ChapterFileCheck check = ChapterFileCheck::kAnyFile);
    // False when the file could not be written, replaced or removed, or the
    // list breaks a limit, with the file left as it was and the reason in
    // problem: kChapterFileFull for a list over the limits, else kFileWrite
    // with the system's error; the problem names path.
    static bool Save(const CChapterData &data, const std::wstring &path, CFileWriter &writer,
                     CProblem &problem);
    // Makes data what a load of the file Save writes for it gives back:
    // line breaks in titles become spaces, a high half of 4294967295 0.
    static void AsSaved(CChapterData &data);
};
