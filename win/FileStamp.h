// What a file's directory entry says of its content: enough to tell that a
// program wrote the file since it was last read.
#pragma once

#include <windows.h>

#include <string>

struct CFileStamp {
    bool m_fExists = false;
    ULONGLONG m_Size = 0;
    ULONGLONG m_Written = 0;
    // A replacement by rename brings a file made anew.
    ULONGLONG m_Created = 0;
};

inline bool operator==(const CFileStamp &a, const CFileStamp &b) {
    return a.m_fExists == b.m_fExists && a.m_Size == b.m_Size && a.m_Written == b.m_Written &&
           a.m_Created == b.m_Created;
}
inline bool operator!=(const CFileStamp &a, const CFileStamp &b) { return !(a == b); }

// The stamp of the file at path; one that does not exist when it is not
// there or cannot be asked about.
CFileStamp FileStampOf(const std::wstring &path);
