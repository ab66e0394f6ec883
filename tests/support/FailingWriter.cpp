/*
 * Writes size / 2 bytes for real, 3 of 7, then sets the error over whatever WriteFile left.
 */
#include "support/FailingWriter.h"

namespace testing_support {

bool CDiskFullWriter::Write(HANDLE file, const void *data, DWORD size) {
    DWORD written = 0;
    ::WriteFile(file, data, size / 2, &written, nullptr);
    ::SetLastError(ERROR_DISK_FULL);
    return false;
}

}  // namespace testing_support
