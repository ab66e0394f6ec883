/*
 * Fills a stamp from one attribute query by path, so no file handle is needed.
 */
#include "win/FileStamp.h"

namespace {

ULONGLONG FromFileTime(const FILETIME &time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

CFileStamp FileStampOf(const std::wstring &path) {
    CFileStamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    // Any failure returns the default stamp, so two failed queries compare equal.
    if (path.empty() || !::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return stamp;
    stamp.m_fExists = true;
    // Widened before the shift, as a DWORD cannot be shifted by 32: high 1 and low 5 give
    // 4294967301.
    stamp.m_Size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.m_Written = FromFileTime(data.ftLastWriteTime);
    stamp.m_Created = FromFileTime(data.ftCreationTime);
    return stamp;
}
