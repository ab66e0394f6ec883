// What went wrong, as a code and its facts. The parts below the user interface
// report problems this way and make no sentences; dialogs/ and console/ each
// turn a problem into words from a message table of their own.
#pragma once

#include <windows.h>

#include <string>

enum class ProblemCode {
    kNone,
    // Files (m_File; m_SystemError where the system gave one).
    kFileOpen,         // cannot be opened
    kFileSize,         // its size cannot be found
    kFileTooLarge,     // over the limit in m_Value (bytes)
    kFileRead,         // a read failed
    kFileWrite,        // cannot be written or replaced
    kFolderCreate,     // the folder m_File, which the file goes into, cannot be made
    kIsFolder,         // a folder stands where a file was named
    kNotChapterFile,   // no [Settings] section with a Count
    kChapterFileFull,  // a save over kMaxChapterCount (m_Value) chapters or the file limit
    // Chapter lists (m_Line, or m_Line and m_Column in XML, where they apply).
    kNotAList,
    kNoChapters,
    kTooManyChapters,  // more than m_Value
    kBadTime,
    kTimeTooLate,
    kOgmBadLine,
    kOgmDuplicateName,
    kOgmDuplicateTime,
    kOgmNameWithoutTime,
    kFfMetadataNoHeader,
    kFfMetadataNoStart,
    kFfMetadataBadTimebase,
    kXmlMalformed,
    kXmlDtd,
    kXmlTruncated,
    kXmlNoTimeStart,
    kXmlReaderMissing,
    // The recording and its clock (m_File is the recording).
    kRecordingOpen,      // cannot be opened (m_SystemError)
    kRecordingIsFolder,  // a folder stands where the recording was named
    kRecordingInUse,     // another program holds it without sharing (m_SystemError)
    kClockUnreadable,    // a transport stream whose clock cannot be followed
    kClockGaveUp,        // the clock was found but reading it gave up
    kBeyondEnd,          // m_Time lies past the recording's end, m_EndTime
    kNoKnownPoints,      // no clock and no point whose position is known
    kKnownPointsFall,    // known points at m_Time and m_EndTime whose positions do not rise
    kCancelled,          // the user stopped the work
    // A file at the exporter's output that it leaves as it is (m_File the
    // output). The dialogs ask the user before they replace a file.
    kOutputIsInput,        // the chapter file being exported, by any name
    kOutputIsRecording,    // a transport stream
    kOutputIsChapterFile,  // a chapter file
    kOutputIsOther,        // neither empty nor a chapter list
};

struct CProblem {
    ProblemCode m_Code = ProblemCode::kNone;
    std::wstring m_File;
    DWORD m_Line = 0;     // 1-based; 0 when none
    DWORD m_Column = 0;   // 1-based; 0 when none
    DWORD m_Time = 0;     // ms, where a time is the fact
    DWORD m_EndTime = 0;  // ms, the recording's end with kBeyondEnd
    DWORD m_SystemError = 0;
    ULONGLONG m_Value = 0;  // a limit or a count, as the code says

    explicit operator bool() const { return m_Code != ProblemCode::kNone; }
};

inline CProblem MakeProblem(ProblemCode code) {
    CProblem problem;
    problem.m_Code = code;
    return problem;
}

// Whether path names a folder. A folder opened as a file fails with no
// better reason than "access denied", which sends the user looking for
// permissions instead of at the name.
bool IsFolder(const std::wstring &path);

// The problem of the file at path that failed with the system's error:
// code, or folderCode when path is a folder; m_File is path.
CProblem FileProblemAt(ProblemCode code, const std::wstring &path, DWORD error,
                       ProblemCode folderCode = ProblemCode::kIsFolder);
