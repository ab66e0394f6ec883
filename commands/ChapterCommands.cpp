#include "commands/ChapterCommands.h"

#include <algorithm>
#include <utility>

#include "commands/TickCount.h"
#include "win/FileReplace.h"

TickCountFunc g_pfnGetTickCount = ::GetTickCount;

namespace {

const DWORD kPrevChapterWindowMs = 5000;
// How soon the watch turns again after sending for a new recording's
// chapters: a look at one file's entry, and a read of a chapter file.
const DWORD kChaptersBackMs = 50;

}  // namespace

const CCommandRow CChapterCommands::kCommands[] = {
    {COMMAND_NEXT_CHAPTER, L"NextChapter", L"次のチャプター", &CChapterCommands::NextChapter},
    {COMMAND_PREV_CHAPTER, L"PrevChapter", L"前のチャプター", &CChapterCommands::PrevChapter},
    {COMMAND_EDIT_CHAPTER, L"EditChapter", L"チャプターの編集",
     &CChapterCommands::ToggleEditDialog},
    {COMMAND_SELECT_CHAPTER, L"SelectChapter", L"チャプターの選択",
     &CChapterCommands::ToggleSelectDialog},
    {COMMAND_ADD_CHAPTER, L"AddChapter", L"チャプターを追加", &CChapterCommands::AddChapter},
    {COMMAND_UNDO_SKIP, L"UndoSkip", L"スキップの取り消し", &CChapterCommands::UndoSkip},
    {COMMAND_TOGGLE_SKIP, L"ToggleChapterSkip", L"チャプタースキップの切り替え",
     &CChapterCommands::ToggleSkip},
};
const size_t CChapterCommands::kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

CChapterCommands::CChapterCommands(CChapterView &editDlg, CChapterView &selectDlg)
    : m_EditDlg(editDlg),
      m_SelectDlg(selectDlg),
      m_hwndHost(nullptr),
      m_fLinked(false),
      m_pWorker(nullptr),
      m_Pickup(m_Settings, *this),
      m_fChaptersLookOut(false),
      m_LookGeneration(0),
      m_PlanGeneration(0),
      m_PlanRuleVersion(0),
      m_fPlanMade(false),
      m_NextLookMs(kWatchPeriodMs),
      m_fPeriodTurnAgain(false) {
    CompileSkipRule();
}

// Before the command, a select dialog up catches up with what another
// program wrote into its chapter file since it read it.
bool CChapterCommands::Run(int id) {
    for (size_t i = 0; i < kCommandCount; ++i) {
        if (kCommands[i].m_Id != id) continue;
        m_SelectDlg.CatchUp();
        (this->*kCommands[i].m_Handler)();
        return true;
    }
    return false;
}

bool CChapterCommands::EnsureLinked() {
    if (m_fLinked) return true;
    if (!m_Link.Open(::GetCurrentProcessId())) return false;
    m_fLinked = true;
    return true;
}

// A name that cannot be read counts as no recording.
void CChapterCommands::UpdateCurrentFile() {
    std::wstring name;
    if (!m_Link.GetFileName(name)) name.clear();
    m_Session.Follow(name);
}

bool CChapterCommands::Prepare() {
    if (!EnsureLinked()) return false;
    UpdateCurrentFile();
    return true;
}

void CChapterCommands::JumpChapter(JumpDirection direction) {
    if (!Prepare()) return;
    const CChapterData *pChapters = JumpChapters();
    if (pChapters == nullptr) return;

    CChapterInfo target;
    DWORD posLow = 0, posHigh = 0;
    if (!m_Link.GetPosition(posLow, posHigh)) return;

    if (direction == JUMP_NEXT) {
        int index = 0;
        if (!pChapters->FindNext(posLow, posHigh, target, &index)) return;
        m_Session.RememberJump(index);
        m_SkipWatch.Seeked();
        m_Link.RequestSeek(target.m_PosLow, target.m_PosHigh);
        return;
    }
    StepBack(*pChapters, MakePosition(posLow, posHigh), target);
    m_SkipWatch.Seeked();
    m_Link.RequestSeek(target.m_PosLow, target.m_PosHigh);
    m_Session.SetLastPrevTick(g_pfnGetTickCount());
}

// Within five seconds of the last previous-chapter command, one chapter back
// from the one last jumped to; otherwise, or when that jump was into another
// list than the one in memory now, the last chapter before the playing
// point. Stepping by an index of another list could seek forward. target
// stays at the start when there is no chapter to go to. chapters are those
// jumped between: with skipping on, fewer than the session's.
void CChapterCommands::StepBack(const CChapterData &chapters, ULONGLONG position,
                                CChapterInfo &target) {
    // Unsigned subtraction: one wrap of the tick count between two commands
    // still gives the true difference.
    const DWORD elapsed = g_pfnGetTickCount() - m_Session.LastPrevTick();
    int index = 0;
    if (elapsed <= kPrevChapterWindowMs && m_Session.JumpIndex(index) &&
        static_cast<DWORD>(index) < chapters.GetCount()) {
        if (index > 0) chapters.GetAt(--index, target);
        m_Session.RememberJump(index);
        return;
    }
    if (!chapters.FindPrev(static_cast<DWORD>(position), static_cast<DWORD>(position >> 32), target,
                           &index))
        index = 0;
    m_Session.RememberJump(index);
}

void CChapterCommands::ToggleEditDialog() {
    if (Prepare()) ToggleDialog(m_EditDlg);
}

void CChapterCommands::ToggleSelectDialog() {
    if (Prepare()) ToggleDialog(m_SelectDlg);
}

// Hides a visible dialog; otherwise shows it for the current recording,
// when there is one.
void CChapterCommands::ToggleDialog(CChapterView &dialog) {
    if (dialog.IsVisible()) {
        dialog.Hide();
        return;
    }
    if (m_Session.Recording().empty()) return;
    dialog.ShowRecording(m_Session.Recording(), m_Session.ChapterFile());
}

// The name read by Prepare is the one read now, so the edit dialog gets
// the chapter only while it shows the recording played; one left on
// another recording is passed by, as if it were not up.
void CChapterCommands::AddChapter() {
    if (!Prepare() || m_Session.Recording().empty()) return;
    DWORD time = 0;
    ULONGLONG driverPos = 0;
    if (!ReadDriverPoint(time, driverPos)) return;
    CChapterInfo chapter;
    SetPosition(chapter, ChapterPositionAt(driverPos));
    chapter.m_Time = time;
    if (m_EditDlg.IsVisible() && m_EditDlg.Shows(m_Session.Recording())) {
        m_EditDlg.AddPlayingPoint(chapter);
        return;
    }
    bool added = false;
    const CProblem problem = m_Session.AddChapter(chapter, added);
    if (problem) {
        // Nothing of this object is touched once the box has returned.
        m_EditDlg.ShowAddFailed(m_hwndHost, problem);
        return;
    }
    if (added) m_SelectDlg.ChaptersChanged(m_Session.ChapterFile());
}

void CChapterCommands::ForgetFile() {
    m_Session.Forget();
    m_Watched.clear();
}

// A turn sooner than the period (near a skipped segment's start, or while a
// new recording's chapters are on their way) that finds the driver's mutex
// held looks again at once, not a period later. Such a turn is the skip's
// alone: a list beside the recording stands unchanged for turns of the
// period, not for a few milliseconds of them. While skipping is on, so does
// a turn of the period, which stays one when made again: missed, it could
// leave the watch nothing seen before a start that comes within the period
// (the first look at a recording played a second before a segment), and
// that segment would play.
void CChapterCommands::Watch() {
    const bool soon = m_NextLookMs < kWatchPeriodMs && !m_fPeriodTurnAgain;
    m_NextLookMs = kWatchPeriodMs;
    m_fPeriodTurnAgain = false;
    if (!EnsureLinked()) return;
    std::wstring name;
    DWORD time = 0, low = 0, high = 0;
    if (!m_Link.GetPlayingPoint(name, time, low, high, 0)) {
        if (soon || m_SkipRule.Skips()) m_NextLookMs = CSkipWatch::kMinLookMs;
        m_fPeriodTurnAgain = !soon && m_SkipRule.Skips();
        return;
    }
    m_Watched.swap(name);
    // The playing point, read with the name, lies where 追加 would put a
    // chapter, as for the dialog's import. At time 0 (playback's very start)
    // no line runs through it from the recording's start: a list that would
    // need one is left to a later turn, not refused.
    // The chapters' look goes first: the skip waits for it, the pickup's
    // turns count by the period.
    if (m_SkipRule.Skips() && !m_Watched.empty()) LookAtChapters();
    const CTimedPoint point{time, ChapterPositionAt(MakePosition(low, high))};
    if (!soon) m_Pickup.Turn(m_Watched, {point}, time == 0);
    WatchSkip(time, MakePosition(low, high));
}

void CChapterCommands::UndoSkip() {
    if (!Prepare() || m_Session.Recording().empty() || m_Session.Recording() != m_SkipRecording)
        return;
    DWORD time = 0;
    ULONGLONG position = 0;
    if (!m_Link.GetTime(time) || !m_SkipWatch.TakeBack(time, position)) return;
    m_Link.RequestSeek(static_cast<DWORD>(position), static_cast<DWORD>(position >> 32));
}

// A settings file that cannot be written leaves the switch as it is now
// until the plug-in is switched off.
void CChapterCommands::ToggleSkip() {
    m_Settings.m_fSkip = !m_Settings.m_fSkip;
    if (!m_SettingsFile.empty())
        WriteSettings(m_SettingsFile, m_Settings, nullptr, kSettingsGuardWaitMs);
    SkipRuleChanged();
}

// The memory of the last jump goes with a change of what is skipped: its
// index is one of the chapters jumped between before.
void CChapterCommands::SkipRuleChanged() {
    const bool skipped = m_SkipRule.Skips();
    CompileSkipRule();
    if (skipped || m_SkipRule.Skips()) m_Session.RememberJump(-1);
    m_EditDlg.SkipRuleChanged();
    m_SelectDlg.SkipRuleChanged();
}

void CChapterCommands::CompileSkipRule() {
    m_SkipRule.m_fOn = m_Settings.m_fSkip;
    m_SkipRule.m_Titles = CSkipTitles(m_Settings.m_SkipTitles);
    ++m_SkipRule.m_Version;
}

// The chapters are those of the recording played, followed as a command
// follows it, by the worker: until its look has brought the chapters of a
// recording just begun, nothing of it is skipped. The seek is asked for
// without a wait, as the look was made; while the driver holds its mutex
// the watch looks again at once.
void CChapterCommands::WatchSkip(DWORD time, ULONGLONG position) {
    if (!m_SkipRule.Skips() || m_Watched.empty()) {
        m_SkipWatch.Forget();
        m_SkipRecording.clear();
        return;
    }
    const bool awaited = m_fChaptersLookOut && m_Session.Recording() != m_Watched;
    if (m_SkipRecording != m_Watched) {
        m_SkipWatch.Forget();
        m_SkipRecording = m_Watched;
    }
    if (m_Session.Recording() == m_Watched) {
        SkipPlan();
    } else {
        // The session's chapters are another recording's. The skip watch
        // sees the play meanwhile, with nothing to skip, so that a segment
        // starting soon after the chapters have come is still crossed.
        m_SkipWatch.SetSegments(std::vector<CSkipSegment>());
        m_fPlanMade = false;
    }
    const CSkipWatch::CLook look =
        m_SkipWatch.Look(g_pfnGetTickCount(), time, kWatchPeriodMs, position);
    m_NextLookMs = look.m_NextLookMs;
    // A new recording's chapters are back before long: the turn after makes
    // its plan then rather than a period later.
    if (awaited) m_NextLookMs = (std::min)(m_NextLookMs, kChaptersBackMs);
    if (!look.m_fSeek) return;
    if (!m_Link.RequestSeek(static_cast<DWORD>(look.m_SeekTo),
                            static_cast<DWORD>(look.m_SeekTo >> 32), 0)) {
        m_SkipWatch.SeekRefused();
        m_NextLookMs = CSkipWatch::kMinLookMs;
    }
}

bool CChapterCommands::LookAtChapters() {
    if (m_fChaptersLookOut || m_pWorker == nullptr) return false;
    const bool followed = m_Session.Recording() == m_Watched;
    const std::wstring chapterFile =
        followed ? m_Session.ChapterFile() : m_Session.ChapterFileOf(m_Watched);
    if (chapterFile.empty()) return false;
    std::unique_ptr<CChapterLookJob> job(
        new CChapterLookJob(m_Watched, chapterFile, followed ? m_Session.Stamp() : CFileStamp(),
                            [this](CChapterLookJob &done) { OnChaptersLooked(done); }));
    m_LookGeneration = m_Session.ChaptersGeneration();
    m_fChaptersLookOut = m_pWorker->Post(std::move(job));
    return m_fChaptersLookOut;
}

// A look that the session has moved on from (a command followed the file, a
// save or a pickup handed chapters over, the recording changed) is dropped:
// the next turn looks again.
void CChapterCommands::OnChaptersLooked(CChapterLookJob &job) {
    m_fChaptersLookOut = false;
    if (job.Recording() != m_Watched || m_Session.ChaptersGeneration() != m_LookGeneration) return;
    m_Session.Adopt(job.Recording(), std::move(job.Chapters()), job.Stamp());
}

const CSkipPlan &CChapterCommands::SkipPlan() {
    const unsigned generation = m_Session.ChaptersGeneration();
    if (m_fPlanMade && generation == m_PlanGeneration && m_SkipRule.m_Version == m_PlanRuleVersion)
        return m_SkipPlan;
    const CChapterData *pChapters = m_Session.Chapters();
    m_SkipPlan = pChapters != nullptr && m_SkipRule.Skips()
                     ? CSkipPlan(*pChapters, m_SkipRule.m_Titles)
                     : CSkipPlan();
    m_SkipWatch.SetSegments(m_SkipPlan.Segments());
    m_pRemaining.reset();
    m_PlanGeneration = generation;
    m_PlanRuleVersion = m_SkipRule.m_Version;
    m_fPlanMade = true;
    return m_SkipPlan;
}

const CChapterData *CChapterCommands::JumpChapters() {
    const CChapterData *pChapters = m_Session.Chapters();
    if (pChapters == nullptr || !m_SkipRule.Skips()) return pChapters;
    const CSkipPlan &plan = SkipPlan();
    if (plan.Segments().empty()) return pChapters;
    if (!m_pRemaining) m_pRemaining = plan.Remaining(*pChapters);
    return m_pRemaining.get();
}

void CChapterCommands::StopJobs() {
    if (m_pWorker != nullptr) m_pWorker->Stop();
    m_fChaptersLookOut = false;
    m_Pickup.Stopped();
    m_Imports.clear();
}

// An edit dialog up on the chapter file may hold chapters the user has not
// saved, whichever recording it shows: recordings of one name in two folders
// share a chapter file.
bool CChapterCommands::HoldsEditsOf(const std::wstring &chapterFile) const {
    return m_EditDlg.HoldsEditsOf(chapterFile);
}

// The edit dialog is left as it is: a pickup is under way only while none
// is up on the file, and one that came up meanwhile may hold edits already.
void CChapterCommands::PickedUp(const std::wstring &chapterFile, CChapterUpdate &update) {
    m_Session.TakeUpdate(chapterFile, update);
    m_SelectDlg.ChaptersChanged(chapterFile);
}

void CChapterCommands::Close() {
    if (m_fLinked) {
        m_Link.Close();
        m_fLinked = false;
    }
    m_Session.Forget();
}

// A name that cannot be read says nothing of the recording; an empty one is
// no recording, and no dialog's.
PlayedNow CChapterCommands::CheckPlayed(const std::wstring &recording) {
    std::wstring name;
    if (!m_fLinked || !m_Link.GetFileName(name)) return PlayedNow::kUnknown;
    return !recording.empty() && name == recording ? PlayedNow::kThisRecording
                                                   : PlayedNow::kOtherRecording;
}

// A chapter of zeros is no chapter: a driver that does not answer adds
// nothing, and after one wait has run out a second would only keep the
// user waiting as long again.
bool CChapterCommands::ReadDriverPoint(DWORD &time, ULONGLONG &position) {
    if (!m_fLinked) return false;
    DWORD readTime = 0, low = 0, high = 0;
    if (!m_Link.GetTime(readTime) || !m_Link.GetPosition(low, high)) return false;
    time = readTime;
    position = MakePosition(low, high);
    return true;
}

PlayedNow CChapterCommands::ReadPlayingPoint(const std::wstring &recording, DWORD &time,
                                             ULONGLONG &position) {
    const PlayedNow played = CheckPlayed(recording);
    if (played != PlayedNow::kThisRecording) return played;
    return ReadDriverPoint(time, position) ? played : PlayedNow::kUnknown;
}

PlayedNow CChapterCommands::SeekTo(const std::wstring &recording, const CChapterInfo &chapter) {
    const PlayedNow played = CheckPlayed(recording);
    if (played != PlayedNow::kThisRecording) return played;
    m_SkipWatch.Seeked();
    m_Link.RequestSeek(chapter.m_PosLow, chapter.m_PosHigh);
    m_Session.RememberJump(0);
    return played;
}

CChapterRead CChapterCommands::ReadChapters(const std::wstring &chapterFile) {
    return m_Session.Read(chapterFile);
}

CProblem CChapterCommands::SaveChapters(const std::wstring &chapterFile,
                                        const CChapterData &chapters, const CChapterData &read) {
    const CProblem problem = m_Session.Save(chapterFile, chapters, read);
    if (!problem) m_SelectDlg.ChaptersChanged(chapterFile);
    return problem;
}

bool CChapterCommands::ExportChapters(const CChapterData &chapters, ExportFormat format,
                                      const std::wstring &path) {
    CFileWriter writer;
    return ExportChapterFile(chapters, format, path, writer);
}

// The driver's time is taken to count from the start of the recording, so
// the playing point is a point of the recording's own, while the driver
// plays it; it lies where 追加 would put a chapter, as the chapters listed
// do. It is read here, on the host's thread, before the job leaves for the
// worker.
std::shared_ptr<CJobState> CChapterCommands::StartImport(const std::wstring &listPath,
                                                         const std::wstring &recording,
                                                         const CChapterData &shown,
                                                         CImportReceiver &receiver) {
    if (m_pWorker == nullptr) return nullptr;
    std::vector<CTimedPoint> points = KnownPointsOf(shown);
    DWORD time = 0;
    ULONGLONG position = 0;
    if (ReadPlayingPoint(recording, time, position) == PlayedNow::kThisRecording)
        points.push_back(CTimedPoint{time, ChapterPositionAt(position)});
    CImportReceiver *pReceiver = &receiver;
    std::unique_ptr<CImportJob> job(
        new CImportJob(listPath, recording, std::move(points), [pReceiver](CImportJob &done) {
            pReceiver->ImportDone(done.ListPath(), done.Read(), done.Imported(), done.Problem());
        }));
    std::shared_ptr<CJobState> state = job->State();
    if (!m_pWorker->Post(std::move(job))) return nullptr;
    m_Imports.erase(
        std::remove_if(m_Imports.begin(), m_Imports.end(),
                       [](const std::weak_ptr<CJobState> &import) { return import.expired(); }),
        m_Imports.end());
    m_Imports.push_back(state);
    return state;
}

// Only while an import of the dialog's is still out (the worker drops a job
// it has ended or cancelled, and its state with it): a pickup is not stopped
// for nothing.
void CChapterCommands::StopImports() {
    bool out = false;
    for (const std::weak_ptr<CJobState> &import : m_Imports) out = out || !import.expired();
    if (out) StopJobs();
    m_Imports.clear();
}
