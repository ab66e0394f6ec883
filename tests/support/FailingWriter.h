// A writer for the crash-safe file write that fails as a full disk does: the
// first half of the bytes goes out, then the write fails with
// ERROR_DISK_FULL.
#pragma once

#include <windows.h>

#include "win/FileReplace.h"

namespace testing_support {

class CDiskFullWriter : public CFileWriter {
public:
    bool Write(HANDLE file, const void *data, DWORD size) override;
};

}  // namespace testing_support
