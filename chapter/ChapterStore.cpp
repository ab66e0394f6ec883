/*
 * Runs a caller's change between a guarded read and save of one chapter file, and merges chapters
 * that arrived meanwhile into an edited list. The update fills one result step by step and hands
 * the list over last, so each early return leaves m_pChapters null with the cause in m_Problem.
 * The merge touches no file: it compares three lists in memory through sorted keys of time and
 * position.
 */
#include "chapter/ChapterStore.h"

#include <shlwapi.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

CProblem WriteProblem(const std::wstring &file, DWORD error) {
    CProblem problem = MakeProblem(ProblemCode::kFileWrite);
    problem.m_File = file;
    problem.m_SystemError = error;
    return problem;
}

// The folder, made when it is missing; false with the problem naming it.
bool MakeFolder(const std::wstring &folder, CProblem &problem) {
    if (::CreateDirectoryW(folder.c_str(), nullptr)) return true;
    // Taken before PathIsDirectoryW, which may overwrite the last error. ERROR_ALREADY_EXISTS also
    // comes back when a plain file has the name, hence the second test.
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS && ::PathIsDirectoryW(folder.c_str())) return true;
    problem = MakeProblem(ProblemCode::kFolderCreate);
    problem.m_File = folder;
    problem.m_SystemError = error;
    return false;
}

// Orders by time, then position: (1000, 50) comes before (1000, 80), and both before (2000, 10).
// Titles take no part.
struct CKey {
    DWORD m_Time;
    ULONGLONG m_Position;
    bool operator<(const CKey &other) const {
        return m_Time < other.m_Time || (m_Time == other.m_Time && m_Position < other.m_Position);
    }
};

std::vector<CKey> SortedKeysOf(const CChapterData &data) {
    const int count = static_cast<int>(data.GetCount());
    std::vector<CKey> keys(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) keys[i] = CKey{data.TimeAt(i), data.PositionAt(i)};
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

CChapterUpdate UpdateChapterFile(const std::wstring &path, const ChapterChange &change,
                                 const CChapterUpdateOptions &options) {
    CChapterUpdate update;
    // Held until the function returns, so the second stamp is also taken under it.
    CFileGuard guard(path, options.m_WaitMs);
    if (!guard.Held()) {
        update.m_Problem = WriteProblem(path, guard.Error());
        return update;
    }
    if (!options.m_Folder.empty() && !MakeFolder(options.m_Folder, update.m_Problem)) return update;
    std::unique_ptr<CChapterData> chapters(new CChapterData);
    // Taken first: a writer from outside the guard that writes between it
    // and the read shows as a change at the next look.
    const CFileStamp stamp = FileStampOf(path);
    if (!CChapterFile::ReadForUpdate(path, *chapters, update.m_Problem, options.m_Check))
        return update;
    CChapterFileNow now = {*chapters, stamp.m_fExists, stamp};
    update.m_Stamp = stamp;
    if (change(now)) {
        CFileWriter disk;
        CFileWriter &writer = options.m_pWriter != nullptr ? *options.m_pWriter : disk;
        if (!CChapterFile::Save(*chapters, path, writer, update.m_Problem)) return update;
        // Save leaves the list in memory unchanged, so it is brought in line with the file here.
        CChapterFile::AsSaved(*chapters);
        update.m_fWritten = true;
        update.m_Stamp = FileStampOf(path);
    }
    update.m_pChapters = std::move(chapters);
    return update;
}

size_t KeepArrived(CChapterData &edited, const CChapterData &read, const CChapterData &now) {
    std::vector<CKey> known = SortedKeysOf(read);
    const std::vector<CKey> listed = SortedKeysOf(edited);
    known.insert(known.end(), listed.begin(), listed.end());
    // Two sorted runs joined end to end are not sorted as a whole, and binary_search needs that.
    std::sort(known.begin(), known.end());
    std::vector<CChapterInfo> arrived;
    const int count = static_cast<int>(now.GetCount());
    for (int i = 0; i < count; ++i) {
        if (std::binary_search(known.begin(), known.end(), CKey{now.TimeAt(i), now.PositionAt(i)}))
            continue;
        CChapterInfo chapter;
        now.GetAt(i, chapter);
        arrived.push_back(std::move(chapter));
    }
    // Addresses are taken only once arrived is complete, as a growing vector moves its elements.
    std::vector<const CChapterInfo *> pointers;
    for (const CChapterInfo &chapter : arrived) pointers.push_back(&chapter);
    edited.AddByPosition(pointers.data(), pointers.size());
    return arrived.size();
}
