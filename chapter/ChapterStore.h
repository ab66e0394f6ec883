// Every write of a chapter file, by the plug-in's commands, the edit dialog,
// the pickup or the console programs, in whichever process and thread: under
// the file's guard (win/FileGuard.h) the file is read as it is at that
// moment, the writer's change is made to what it holds, and the result
// replaces the file. No writer then drops what another wrote meanwhile.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "chapter/ChapterData.h"
#include "chapter/ChapterFile.h"
#include "report/Problem.h"
#include "win/FileGuard.h"
#include "win/FileReplace.h"
#include "win/FileStamp.h"

// What the file holds at the moment of the write, for the writer's change.
struct CChapterFileNow {
    // Its chapters, which the change may alter: an empty list when the file
    // is not there.
    CChapterData &m_Chapters;
    // The file was there.
    bool m_fExists;
    // Its stamp as read, under the guard.
    CFileStamp m_Stamp;
};

// The writer's change: alters now.m_Chapters and returns true to have them
// written, or false to leave the file as it is (nothing to add, or the file
// is not what the writer expected). It runs under the guard, so it must not
// wait for the user.
typedef std::function<bool(CChapterFileNow &now)> ChapterChange;

struct CChapterUpdateOptions {
    // A file that is no chapter file is read as an empty list (the plug-in)
    // or refused with kNotChapterFile (the console programs).
    ChapterFileCheck m_Check = ChapterFileCheck::kAnyFile;
    // The folder to make first when it is missing, such as the "Chapter"
    // folder beside the plug-in; empty: none is made.
    std::wstring m_Folder;
    DWORD m_WaitMs = kFileGuardWaitMs;
    // Where the bytes go; null: the disk.
    CFileWriter *m_pWriter = nullptr;
};

struct CChapterUpdate {
    // kNone when the change was written or asked for no write. Otherwise
    // the file is as it was: kFileRead / kFileTooLarge / kNotChapterFile
    // (the file could not be read whole, so nothing may replace it),
    // kFileWrite with the system's error (the guard was kept by another
    // writer past the wait: ERROR_SHARING_VIOLATION; the folder could not
    // be made: m_File names the folder), kChapterFileFull.
    CProblem m_Problem;
    // The change asked for the write and it was made.
    bool m_fWritten = false;
    // What the file holds afterwards, as a load would read it back: a
    // finished list to hand over, so that whoever keeps the chapters needs
    // no second read. Null when there is a problem.
    std::unique_ptr<CChapterData> m_pChapters;
    // The file's stamp afterwards (or as read, when nothing was written).
    CFileStamp m_Stamp;
};

// Reads path under its guard, runs change on what it holds and, when asked,
// writes the result, all before the guard is let go.
CChapterUpdate UpdateChapterFile(const std::wstring &path, const ChapterChange &change,
                                 const CChapterUpdateOptions &options = CChapterUpdateOptions());

// The chapters that another writer put in the file since the list was read
// from it: those of now with no chapter at their time and position in read
// (nor in edited, where the user may have added the same).
// Put among edited as 追加 puts them, so that a save of the edited list keeps
// what the user deleted deleted and loses nothing that arrived meanwhile.
// Returns how many went in.
size_t KeepArrived(CChapterData &edited, const CChapterData &read, const CChapterData &now);
