// One look of the pickup at a recording, on the worker: whether a list lies
// beside it to be taken, and when it has stood long enough, its read, its
// chapters' save into the chapter file and the pickup memory's write. The
// host's thread only hands the facts of the turn over and hears the outcome.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chapter/ChapterStore.h"
#include "clock/RecordingClock.h"
#include "jobs/Job.h"
#include "pickup/ListPickup.h"

// The turns that must see a list unchanged before it is taken: a tool that
// writes it in pieces, closing it between, has finished by then.
const int kTurnsUnchanged = 2;

// What the looks have remembered, handed from the worker to the host's
// thread in the order they remembered it: also what a look cancelled after
// its save wrote into the settings file (the driver changed before its
// outcome was applied), so that the host's copy of the memory never lacks
// a list the pickup took.
class CPickedUpInbox {
public:
    CPickedUpInbox() : m_Lock(SRWLOCK_INIT) {}
    CPickedUpInbox(const CPickedUpInbox &) = delete;
    CPickedUpInbox &operator=(const CPickedUpInbox &) = delete;

    void Put(const CPickedUp &picked);
    // Everything put since the last take, remembered by memory.
    void TakeInto(CPickupMemory &memory);

private:
    SRWLOCK m_Lock;
    std::vector<CPickedUp> m_Picked;
};

// What a turn of the watch knows, copied for the worker.
struct CPickupRequest {
    std::wstring m_Recording;
    std::wstring m_ChapterFile;
    // Made when it is missing.
    std::wstring m_ChapterFolder;
    std::vector<std::wstring> m_ListNames;
    // The memory now; the job writes it, with what it learns, to the
    // settings file (none: kept in memory only).
    CPickupMemory m_Memory;
    std::wstring m_MemoryFile;
    // The version of the list the turns before saw, and how many turns saw
    // it since the one that saw it first.
    CListStamp m_Seen;
    int m_SeenTurns = -1;
    // The playing point, for a recording without a clock; m_fPointMissed
    // when it is none to take positions from this turn.
    std::vector<CTimedPoint> m_Points;
    bool m_fPointMissed = false;
    // Chapters read from m_Unsaved before whose save failed: saved without a
    // second read while the list is that version.
    CListStamp m_Unsaved;
    std::vector<CChapterInfo> m_UnsavedChapters;
    // Where what the look remembers goes, besides the settings file.
    std::shared_ptr<CPickedUpInbox> m_pInbox;
};

enum class PickupOutcome {
    // No list, or none to take: one known already, or a chapter file that is
    // not the pickup's.
    kNothing,
    // A list to take, not yet unchanged for kTurnsUnchanged turns.
    kSeen,
    // Not read now (its tool still writes it, the driver was busy, a read
    // failed): the next turn tries again.
    kNotNow,
    // Read and refused for what it holds.
    kRefused,
    // A new version, left out: the user has changed the pickup's chapters.
    kLeftOut,
    // Read, but the chapter file could not be written.
    kNotSaved,
    // Saved into the chapter file.
    kTaken,
};

class CPickupJob : public CJob {
public:
    typedef std::function<void(CPickupJob &)> DoneFunc;

    // done runs on the host's thread with the outcome.
    CPickupJob(CPickupRequest request, DoneFunc done);

    void Run(CJobProgress &progress) override;
    void Apply() override;

    const CPickupRequest &Request() const { return m_Request; }
    PickupOutcome Outcome() const { return m_Outcome; }
    // The list as this look found it.
    const CListStamp &List() const { return m_List; }
    int SeenTurns() const { return m_SeenTurns; }
    // kRefused: the list's or the recording's; kNotSaved: the chapter file's.
    const CProblem &Problem() const { return m_Problem; }
    // kNotSaved: what is to be saved on a later turn.
    std::vector<CChapterInfo> &Imported() { return m_Imported; }
    // kTaken: the chapter file's chapters as saved, and its stamp.
    CChapterUpdate &Saved() { return m_Saved; }

private:
    bool IsCandidate() const;
    bool Read(CJobProgress &progress);
    void Save();
    void Remember(ULONGLONG saved);

    CPickupRequest m_Request;
    DoneFunc m_Done;
    PickupOutcome m_Outcome;
    CListStamp m_List;
    int m_SeenTurns;
    CProblem m_Problem;
    std::vector<CChapterInfo> m_Imported;
    CChapterUpdate m_Saved;
};
