/*
 * Decides whether an export may write to its output, by ruling out one case after another until an
 * answer is certain. Two paths count as the same file when their volume and file index match, not
 * their spelling, so the check opens both files and compares what Windows reports. The cheap
 * identity test comes first and binds even with overwrite; the content of an existing file is read
 * only when overwrite is off. A refusal carries its reason in the problem, which is empty when the
 * answer is true.
 */
#include "OutputCheck.h"

#include <windows.h>

#include "chapter/ChapterFile.h"
#include "clock/RecordingClock.h"
#include "import/ChapterList.h"
#include "win/Resource.h"

namespace {

// The volume and the file number: one file has them whatever its name.
// Only a file on a disk has them; a pipe or a console has none.
bool IdentityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION &info) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info);
}

bool IdentityOf(const std::wstring &path, BY_HANDLE_FILE_INFORMATION &info) {
    // Asking for attributes alone, with full sharing, lets this succeed while another program has
    // the file open. The handle closes on return.
    win::unique_hfile file(::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && IdentityOf(file.get(), info);
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b) {
    // The index is one 64-bit number in two halves and is unique only within its volume, so all
    // three must match.
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool SameFile(const std::wstring &a, const std::wstring &b) {
    BY_HANDLE_FILE_INFORMATION first = {}, second = {};
    return IdentityOf(a, first) && IdentityOf(b, second) && SameIdentity(first, second);
}

// Standard output is opened by the shell before the program starts: with
// "-" >> the chapter file, the list would go on the end of it.
bool IsStandardOutput(const std::wstring &input) {
    BY_HANDLE_FILE_INFORMATION first = {}, second = {};
    // The standard handle is only borrowed and must not be closed here; it may be null or invalid,
    // which IdentityOf turns into false.
    return IdentityOf(input, first) && IdentityOf(::GetStdHandle(STD_OUTPUT_HANDLE), second) &&
           SameIdentity(first, second);
}

bool Refused(ProblemCode code, const std::wstring &output, DWORD error, CProblem &problem) {
    problem = MakeProblem(code);
    problem.m_File = output;
    problem.m_SystemError = error;
    return false;
}

bool IsChapterFile(const std::wstring &path) {
    CChapterData chapters;
    CProblem problem;
    return CChapterFile::Read(path, chapters, problem, ChapterFileCheck::kChapterFileOnly);
}

}  // namespace

bool MayWriteOutput(const std::wstring &input, const std::wstring &output, bool overwrite,
                    CProblem &problem) {
    problem = CProblem();
    if (output == kStandardOutputName) {
        if (IsStandardOutput(input))
            return Refused(ProblemCode::kOutputIsInput, output, 0, problem);
        return true;
    }
    const DWORD attributes = ::GetFileAttributesW(output.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    // This must stay before the overwrite test: a link to the input is refused even with
    // overwrite, while an unrelated recording then passes.
    if (SameFile(input, output)) return Refused(ProblemCode::kOutputIsInput, output, 0, problem);
    if (overwrite) return true;
    CRecordingFile file;
    DWORD error = ERROR_SUCCESS;
    if (!file.Open(output, error)) return Refused(ProblemCode::kFileOpen, output, error, problem);
    if (HoldsTransportStream(file))
        return Refused(ProblemCode::kOutputIsRecording, output, 0, problem);
    if (IsChapterListFile(output)) return true;
    if (IsChapterFile(output))
        return Refused(ProblemCode::kOutputIsChapterFile, output, 0, problem);
    // Content that none of the tests recognised is kept, not replaced.
    return Refused(ProblemCode::kOutputIsOther, output, 0, problem);
}
