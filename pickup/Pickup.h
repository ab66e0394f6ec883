// The pickup of chapter lists that tools leave beside a recording, turn by
// turn of the watch on what is played: it decides when a list is taken,
// remembers what it took, and hands the chapter file's finished list to the
// owner of the recording's chapters. Every look at a file is the worker's;
// on the host's thread a turn only copies what it knows into a job.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "chapter/ChapterStore.h"
#include "clock/RecordingClock.h"
#include "jobs/Worker.h"
#include "pickup/ListPickup.h"
#include "pickup/PickupJob.h"
#include "pickup/PickupNotice.h"
#include "settings/PluginSettings.h"

// What the pickup asks of the one who owns the recording's chapters and the
// dialogs, on the host's thread.
class CPickupOwner {
public:
    virtual ~CPickupOwner() {}
    // Where the chapter files are ("Chapter" beside the plug-in); empty:
    // none.
    virtual const std::wstring &ChapterFolder() const = 0;
    // The user may have changes to chapterFile not saved yet (an edit dialog
    // is up on it, whichever recording it shows): no pickup touches it then.
    virtual bool HoldsEditsOf(const std::wstring &chapterFile) const = 0;
    // The pickup has saved chapterFile; update holds what it now holds.
    virtual void PickedUp(const std::wstring &chapterFile, CChapterUpdate &update) = 0;
};

class CListPickup {
public:
    // settings are read at each turn; they and owner outlive the pickup.
    CListPickup(const CPluginSettings &settings, CPickupOwner &owner);
    CListPickup(const CListPickup &) = delete;
    CListPickup &operator=(const CListPickup &) = delete;

    // None: nothing is looked at.
    void SetWorker(CWorker *pWorker) { m_pWorker = pWorker; }
    void SetNotice(CPickupNotice *pNotice) { m_pNotice = pNotice; }
    // Where the memory is kept (the settings file; empty: in memory only),
    // and what it holds now; taken by swaps, which allocate nothing.
    void SetMemory(std::wstring &path, CPickupMemory &memory) {
        m_MemoryFile.swap(path);
        m_Memory.Swap(memory);
    }
    const CPickupMemory &Memory() const { return m_Memory; }

    // A turn would look at a recording now: the pickup is on, there is a
    // worker, and no look is out.
    bool WillLook() const;
    // One turn on the recording played now, with the playing point read in
    // this turn (pointMissed: it is none that a recording without a clock
    // can take its positions from, so such a list waits). Posts one
    // look to the worker, none while the last is out or while the user may
    // hold changes to the recording's chapter file.
    void Turn(const std::wstring &recording, std::vector<CTimedPoint> points, bool pointMissed);
    // The worker was stopped, and the look out with it; what was seen is
    // forgotten.
    void Stopped();

private:
    friend class CTavrelChapterProbe;

    void OnLooked(CPickupJob &job);
    void Forget();

    const CPluginSettings &m_Settings;
    CPickupOwner &m_Owner;
    CWorker *m_pWorker;
    CPickupNotice *m_pNotice;
    CPickupMemory m_Memory;
    std::wstring m_MemoryFile;
    // What the looks remembered, taken into m_Memory at each turn, outcome
    // and stop.
    std::shared_ptr<CPickedUpInbox> m_pInbox;
    bool m_fOut;
    // The version the last looks saw, and how many turns saw it after the
    // first.
    CListStamp m_Seen;
    int m_SeenTurns;
    // A version read whose save failed, to save on a later turn without a
    // second read, and the last such version the user was told of.
    CListStamp m_Unsaved;
    std::vector<CChapterInfo> m_UnsavedChapters;
    CListStamp m_ToldNotSaved;
};
