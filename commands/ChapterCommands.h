// The host's commands: following the file being played through the chapter
// session, jumping between its chapters and showing the dialogs. The dialogs
// reach the same session through it as their owner.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include "chapter/ChapterData.h"
#include "commands/ChapterLookJob.h"
#include "commands/ChapterSession.h"
#include "commands/ChapterView.h"
#include "commands/DialogOwner.h"
#include "commands/ImportJob.h"
#include "jobs/Worker.h"
#include "link/Tavrel.h"
#include "pickup/Pickup.h"
#include "settings/PluginSettings.h"
#include "skip/SkipPlan.h"
#include "skip/SkipTitles.h"
#include "skip/SkipWatch.h"

enum JumpDirection { JUMP_NEXT, JUMP_PREV };

// The identifiers of the host commands, as event 13 carries them.
enum CommandId {
    COMMAND_NEXT_CHAPTER = 1,
    COMMAND_PREV_CHAPTER = 2,
    COMMAND_EDIT_CHAPTER = 3,
    COMMAND_SELECT_CHAPTER = 4,
    COMMAND_ADD_CHAPTER = 5,
    COMMAND_UNDO_SKIP = 6,
    COMMAND_TOGGLE_SKIP = 7,
};

class CChapterCommands;

// One host command: what the host registers and what event 13 runs.
struct CCommandRow {
    int m_Id;
    const wchar_t *m_pszName;
    const wchar_t *m_pszText;
    void (CChapterCommands::*m_Handler)();
};

class CChapterCommands : public CDialogOwner, private CPickupOwner {
public:
    // The dialogs that the two dialog commands show and hide; they are only
    // used once a command runs.
    CChapterCommands(CChapterView &editDlg, CChapterView &selectDlg);
    CChapterCommands(const CChapterCommands &) = delete;
    CChapterCommands &operator=(const CChapterCommands &) = delete;

    // Every command, in the order of their identifiers.
    static const CCommandRow kCommands[];
    static const size_t kCommandCount;
    // Runs the command with this identifier; false for an unknown one.
    bool Run(int id);

    void SetChapterFolder(const std::wstring &folder) { m_Session.SetChapterFolder(folder); }
    // The host's main window, which owns the messages of the commands.
    void SetHostWindow(HWND hwnd) { m_hwndHost = hwnd; }
    // The worker that reads lists and recordings; none: nothing is read.
    void SetWorker(CWorker *pWorker) {
        m_pWorker = pWorker;
        m_Pickup.SetWorker(pWorker);
    }
    void SetPickupNotice(CPickupNotice *pNotice) { m_Pickup.SetNotice(pNotice); }
    // Moved in: a move allocates nothing; the skip titles are compiled.
    void SetSettings(CPluginSettings settings) {
        m_Settings = std::move(settings);
        SkipRuleChanged();
    }
    // Where the settings are kept, for the skip switch; empty: nowhere.
    void SetSettingsFile(const std::wstring &path) { m_SettingsFile = path; }
    const CPluginSettings &Settings() const { return m_Settings; }
    // Where the memory of the lists taken in is kept (the settings file),
    // and what it holds now; empty: kept in memory only.
    // Taken by swaps, which allocate nothing.
    void SetPickupMemory(std::wstring &path, CPickupMemory &memory) {
        m_Pickup.SetMemory(path, memory);
    }

    // The watch's usual period: a change of recording is noticed within it.
    static constexpr DWORD kWatchPeriodMs = 1000;
    // One turn of the watch on what is played: reads the driver's file name
    // (and its time and position in the same hold) without waiting (the
    // turn is skipped while the driver holds its mutex), and hands the
    // recording and its playing point to the pickup, which looks at no file
    // here. While skipping is on it has the worker follow the recording's
    // chapters as a command does, and skips a segment that playback ran
    // into.
    void Watch();
    // When the watch should turn next: sooner than its period only while a
    // skipped segment's start comes near.
    DWORD NextLookMs() const { return m_NextLookMs; }
    // The recording the watch last saw played; empty: none yet.
    const std::wstring &Watched() const { return m_Watched; }
    // Cancels the worker's jobs and waits for it; their results are dropped.
    void StopJobs();

    bool EnsureLinked();
    void UpdateCurrentFile();
    void JumpChapter(JumpDirection direction);
    void NextChapter() { JumpChapter(JUMP_NEXT); }
    void PrevChapter() { JumpChapter(JUMP_PREV); }
    void ToggleEditDialog();
    void ToggleSelectDialog();
    // A chapter at the playing point: into the edit dialog's list while it
    // is shown on the recording played, otherwise straight into the chapter
    // file.
    void AddChapter();
    // Back to the start of the segment skipped last, which then plays once.
    void UndoSkip();
    // Skipping on or off, kept in the settings file.
    void ToggleSkip();

    // The driver changed: the file and its chapters are forgotten; the link
    // and the memory of the last jump stay.
    void ForgetFile();
    // Closes the link and drops the chapters.
    void Close();

    PlayedNow ReadPlayingPoint(const std::wstring &recording, DWORD &time,
                               ULONGLONG &position) override;
    PlayedNow SeekTo(const std::wstring &recording, const CChapterInfo &chapter) override;
    CChapterRead ReadChapters(const std::wstring &chapterFile) override;
    CProblem SaveChapters(const std::wstring &chapterFile, const CChapterData &chapters,
                          const CChapterData &read) override;
    bool ExportChapters(const CChapterData &chapters, ExportFormat format,
                        const std::wstring &path) override;
    std::shared_ptr<CJobState> StartImport(const std::wstring &listPath,
                                           const std::wstring &recording, const CChapterData &shown,
                                           CImportReceiver &receiver) override;
    void StopImports() override;
    const CSkipRule *SkipRule() const override { return &m_SkipRule; }

private:
    // Tests reach the state below through it.
    friend class CTavrelChapterProbe;

    // Links and follows the recording; false when the driver is out of reach.
    bool Prepare();
    void StepBack(const CChapterData &chapters, ULONGLONG position, CChapterInfo &target);
    void ToggleDialog(CChapterView &dialog);
    const std::wstring &ChapterFolder() const override { return m_Session.ChapterFolder(); }
    bool HoldsEditsOf(const std::wstring &chapterFile) const override;
    void PickedUp(const std::wstring &chapterFile, CChapterUpdate &update) override;
    // Whether the driver plays recording, from its name read now.
    PlayedNow CheckPlayed(const std::wstring &recording);
    // The driver's time and position: one hold of its mutex each, time
    // first. False, with nothing read, while the link is not open or when
    // either value could not be read.
    bool ReadDriverPoint(DWORD &time, ULONGLONG &position);
    // The skip titles or the switch changed: the plan is made again and the
    // dialogs draw their rows again.
    void SkipRuleChanged();
    void CompileSkipRule();
    // The watch's part for skipping, at the driver's time and position.
    void WatchSkip(DWORD time, ULONGLONG position);
    // Sends the worker to look at the watched recording's chapter file,
    // unless a look is out (false then); its chapters reach the session
    // when it comes back.
    bool LookAtChapters();
    void OnChaptersLooked(CChapterLookJob &job);
    // The plan of the session's chapters under the rule now; made again,
    // and handed to the skip watch, only when either has changed.
    const CSkipPlan &SkipPlan();
    // The chapters next and previous go to: those not skipped while
    // skipping is on.
    const CChapterData *JumpChapters();

    CChapterView &m_EditDlg;
    CChapterView &m_SelectDlg;
    HWND m_hwndHost;
    bool m_fLinked;
    ITavrel m_Link;
    CChapterSession m_Session;
    CWorker *m_pWorker;
    CPluginSettings m_Settings;
    std::wstring m_Watched;
    CListPickup m_Pickup;
    // The dialog's imports, by their states, which the worker drops with
    // the jobs once they have ended or were cancelled.
    std::vector<std::weak_ptr<CJobState>> m_Imports;
    std::wstring m_SettingsFile;
    CSkipRule m_SkipRule;
    CSkipWatch m_SkipWatch;
    // The recording the skip watch follows.
    std::wstring m_SkipRecording;
    // A look at the chapter file is out, sent while the session's chapters
    // were of this generation.
    bool m_fChaptersLookOut;
    unsigned m_LookGeneration;
    CSkipPlan m_SkipPlan;
    // What the plan was made from: the session's chapters and the rule.
    unsigned m_PlanGeneration;
    unsigned m_PlanRuleVersion;
    bool m_fPlanMade;
    // The chapters not skipped, made when a jump first needs them.
    std::unique_ptr<CChapterData> m_pRemaining;
    DWORD m_NextLookMs;
    // The next turn makes again one of the period that found the mutex held.
    bool m_fPeriodTurnAgain;
};
