/*
 * Runs at most one look at a time: Turn copies the current state into a job and posts it, and
 * OnLooked turns the outcome into the state that the next turn sends. m_fOut is the gate between
 * them, and m_Seen with m_SeenTurns carries the count of unchanged looks from job to job.
 */
#include "pickup/Pickup.h"

#include <memory>
#include <utility>

#include "chapter/ChapterFile.h"

CListPickup::CListPickup(const CPluginSettings &settings, CPickupOwner &owner)
    : m_Settings(settings),
      m_Owner(owner),
      m_pWorker(nullptr),
      m_pNotice(nullptr),
      m_pInbox(std::make_shared<CPickedUpInbox>()),
      m_fOut(false),
      m_SeenTurns(-1) {}

bool CListPickup::WillLook() const {
    return m_Settings.m_fPickup && m_pWorker != nullptr && !m_fOut;
}

void CListPickup::Turn(const std::wstring &recording, std::vector<CTimedPoint> points,
                       bool pointMissed) {
    m_pInbox->TakeInto(m_Memory);
    if (recording.empty() || !WillLook()) return;
    std::wstring chapterFile;
    GetChapterFilePath(m_Owner.ChapterFolder(), recording, chapterFile);
    if (chapterFile.empty() || m_Owner.HoldsEditsOf(chapterFile)) return;
    CPickupRequest request;
    request.m_Recording = recording;
    request.m_ChapterFile = chapterFile;
    request.m_ChapterFolder = m_Owner.ChapterFolder();
    request.m_ListNames = m_Settings.m_ListNames;
    // The job gets a memory of its own, which the worker can change while the host's thread goes
    // on using m_Memory.
    request.m_Memory.Load(m_Memory.Values());
    request.m_MemoryFile = m_MemoryFile;
    request.m_Seen = m_Seen;
    request.m_SeenTurns = m_SeenTurns;
    request.m_Points = std::move(points);
    request.m_fPointMissed = pointMissed;
    request.m_pInbox = m_pInbox;
    if (m_Unsaved.m_Recording == recording) {
        request.m_Unsaved = m_Unsaved;
        request.m_UnsavedChapters = m_UnsavedChapters;
    }
    // The callback captures this, so the pickup must still exist whenever a job is applied.
    std::unique_ptr<CPickupJob> job(
        new CPickupJob(std::move(request), [this](CPickupJob &done) { OnLooked(done); }));
    // A post that returns false leaves the gate open for the next turn.
    m_fOut = m_pWorker->Post(std::move(job));
}

// A look cancelled after its save has still remembered what it saved.
void CListPickup::Stopped() {
    m_pInbox->TakeInto(m_Memory);
    m_fOut = false;
    Forget();
}

// With an empty stamp and -1, the next list found counts as new and starts at 0; it is read on the
// third look, when the count reaches 2.
void CListPickup::Forget() {
    m_Seen = CListStamp();
    m_SeenTurns = -1;
}

// A notice comes last: nothing of this object is touched once it has
// returned, as the host may switch the plug-in off in a box's loop.
void CListPickup::OnLooked(CPickupJob &job) {
    m_fOut = false;
    m_pInbox->TakeInto(m_Memory);
    const std::wstring &chapterFile = job.Request().m_ChapterFile;
    switch (job.Outcome()) {
    case PickupOutcome::kNothing:
        Forget();
        return;
    case PickupOutcome::kSeen:
        m_Seen = job.List();
        m_SeenTurns = job.SeenTurns();
        return;
    // m_SeenTurns keeps its 1, so the next look at the same version reaches 2 and tries the read
    // at once.
    case PickupOutcome::kNotNow:
        return;
    case PickupOutcome::kRefused:
        if (m_pNotice != nullptr) m_pNotice->ListNotTaken(job.List().m_List, job.Problem());
        return;
    case PickupOutcome::kLeftOut:
        if (m_pNotice != nullptr) m_pNotice->ListLeftOut(job.List().m_List, chapterFile);
        return;
    case PickupOutcome::kNotSaved: {
        m_Unsaved = job.List();
        m_UnsavedChapters.swap(job.Imported());
        // The save is retried on later turns, but a version is reported only once in a row.
        if (m_ToldNotSaved == job.List()) return;
        m_ToldNotSaved = job.List();
        if (m_pNotice != nullptr) m_pNotice->ChaptersNotSaved(chapterFile, job.Problem());
        return;
    }
    case PickupOutcome::kTaken:
        m_Unsaved = CListStamp();
        m_UnsavedChapters.clear();
        m_Owner.PickedUp(chapterFile, job.Saved());
        return;
    }
}
