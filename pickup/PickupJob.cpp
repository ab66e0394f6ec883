#include "pickup/PickupJob.h"

#include <utility>

#include "import/ChapterImport.h"
#include "win/FileStamp.h"
#include "win/Resource.h"

namespace {

// Only what the list holds refuses it for good. A list or a recording that
// could not be opened or read, and a recording without a clock before its
// playing point can serve, may do on a later turn.
bool RefusesTheList(const CProblem &problem, bool pointMissed) {
    switch (problem.m_Code) {
    case ProblemCode::kFileOpen:
    case ProblemCode::kFileSize:
    case ProblemCode::kFileRead:
    case ProblemCode::kRecordingOpen:
    case ProblemCode::kCancelled:
        return false;
    case ProblemCode::kNoKnownPoints:
        return !pointMissed;
    default:
        return true;
    }
}

// The open file is the version the look found.
bool IsVersion(HANDLE file, const CListStamp &stamp) {
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(file, &info)) return false;
    const ULONGLONG size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const ULONGLONG written = (static_cast<ULONGLONG>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                              info.ftLastWriteTime.dwLowDateTime;
    return size == stamp.m_Size && written == stamp.m_Written;
}

}  // namespace

void CPickedUpInbox::Put(const CPickedUp &picked) {
    ::AcquireSRWLockExclusive(&m_Lock);
    m_Picked.push_back(picked);
    ::ReleaseSRWLockExclusive(&m_Lock);
}

// Swapped out under the lock, remembered outside it.
void CPickedUpInbox::TakeInto(CPickupMemory &memory) {
    std::vector<CPickedUp> taken;
    ::AcquireSRWLockExclusive(&m_Lock);
    taken.swap(m_Picked);
    ::ReleaseSRWLockExclusive(&m_Lock);
    for (const CPickedUp &picked : taken) memory.Remember(picked);
}

CPickupJob::CPickupJob(CPickupRequest request, DoneFunc done)
    : m_Request(std::move(request)),
      m_Done(std::move(done)),
      m_Outcome(PickupOutcome::kNothing),
      m_SeenTurns(-1) {}

void CPickupJob::Run(CJobProgress &progress) {
    if (!FindListBeside(m_Request.m_Recording, m_Request.m_ListNames, m_List) || !IsCandidate())
        return;
    m_SeenTurns = m_List == m_Request.m_Seen ? m_Request.m_SeenTurns + 1 : 0;
    m_Outcome = PickupOutcome::kSeen;
    if (m_SeenTurns < kTurnsUnchanged) return;
    if (Read(progress)) Save();
}

void CPickupJob::Apply() {
    if (m_Done) m_Done(*this);
}

// A version new to the memory, for a recording without a chapter file or
// with the one the pickup saved: a chapter file that the user or a tool made
// is theirs.
bool CPickupJob::IsCandidate() const {
    const CPickedUp *pKnown = m_Request.m_Memory.Of(m_Request.m_Recording);
    if (pKnown != nullptr && pKnown->m_List == m_List) return false;
    if (!FileStampOf(m_Request.m_ChapterFile).m_fExists) return true;
    return pKnown != nullptr && pKnown->m_Saved != 0;
}

// The list is opened without write sharing: while its tool still has it
// open to write, the open fails and a later turn tries again. It stays open
// until it is read, so that no write comes between.
bool CPickupJob::Read(CJobProgress &progress) {
    m_Outcome = PickupOutcome::kNotNow;
    if (m_List == m_Request.m_Unsaved) {
        m_Imported = m_Request.m_UnsavedChapters;
        return true;
    }
    const win::unique_hfile hold(::CreateFileW(m_List.m_List.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                               nullptr, OPEN_EXISTING, 0, nullptr));
    if (!hold || !IsVersion(hold.get(), m_List)) return false;
    CImportedChapters imported;
    if (!ImportChapterList(m_List.m_List, ChapterListFormat::kAuto, m_Request.m_Recording,
                           m_Request.m_Points, imported, m_Problem, &progress)) {
        if (!RefusesTheList(m_Problem, m_Request.m_fPointMissed)) return false;
        m_Outcome = PickupOutcome::kRefused;
        const CPickedUp *pKnown = m_Request.m_Memory.Of(m_Request.m_Recording);
        Remember(pKnown != nullptr ? pKnown->m_Saved : 0);
        return false;
    }
    m_Imported = std::move(imported.m_Chapters);
    return true;
}

// Under the chapter file's guard: chapters that the pickup saved, still as
// it saved them, give way to the new version; any others stay.
void CPickupJob::Save() {
    const CPickedUp *pKnown = m_Request.m_Memory.Of(m_Request.m_Recording);
    const ULONGLONG saved = pKnown != nullptr ? pKnown->m_Saved : 0;
    bool leftOut = false;
    CChapterUpdateOptions options;
    options.m_Folder = m_Request.m_ChapterFolder;
    CChapterUpdate update = UpdateChapterFile(
        m_Request.m_ChapterFile,
        [&](CChapterFileNow &now) {
            if (now.m_fExists && (saved == 0 || DigestOf(now.m_Chapters) != saved)) {
                leftOut = true;
                return false;
            }
            CChapterData chapters;
            AddImported(chapters, m_Imported);
            now.m_Chapters.Swap(chapters);
            return true;
        },
        options);
    if (update.m_Problem) {
        m_Outcome = PickupOutcome::kNotSaved;
        m_Problem = update.m_Problem;
        return;
    }
    if (leftOut) {
        // A file made meanwhile by another is simply not the pickup's.
        m_Outcome = saved != 0 ? PickupOutcome::kLeftOut : PickupOutcome::kNothing;
        Remember(0);
        return;
    }
    m_Saved = std::move(update);
    m_Outcome = PickupOutcome::kTaken;
    Remember(m_Saved.m_pChapters ? DigestOf(*m_Saved.m_pChapters) : 0);
}

// Written here, on the worker, with the rest of the look: the host's thread
// keeps its copy by the same step, through the inbox, whether or not the
// outcome reaches it.
void CPickupJob::Remember(ULONGLONG saved) {
    const CPickedUp picked{m_List, saved};
    m_Request.m_Memory.Remember(picked);
    if (m_Request.m_pInbox) m_Request.m_pInbox->Put(picked);
    if (!m_Request.m_MemoryFile.empty()) m_Request.m_Memory.Save(m_Request.m_MemoryFile);
}
