#include "commands/ChapterCommands.h"

#include <cstdio>
#include <utility>

#include "chapter/SafeFile.h"
#include "commands/TickCount.h"

TickCountFunc g_pfnGetTickCount = ::GetTickCount;

namespace {

const DWORD kPrevChapterWindowMs = 5000;

const WCHAR kAddCaption[] = L"チャプターを追加";

// "h:mm:ss.mmm".
std::wstring ClockText(DWORD ms) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%lu:%02lu:%02lu.%03lu", static_cast<unsigned long>(ms / 3600000),
                  static_cast<unsigned long>(ms / 60000 % 60),
                  static_cast<unsigned long>(ms / 1000 % 60),
                  static_cast<unsigned long>(ms % 1000));
    return text;
}

// The dialog's line for an import that failed, until the dialogs have their
// message table.
std::wstring ImportProblemText(const CProblem &problem) {
    const std::wstring error =
        problem.m_SystemError != 0 ? L"（エラー " + std::to_wstring(problem.m_SystemError) + L"）"
                                   : L"";
    switch (problem.m_Code) {
    case ProblemCode::kRecordingOpen:
        return L"録画ファイル " + problem.m_File + L" を開けません" + error;
    case ProblemCode::kClockUnreadable:
        return L"録画ファイルから時刻を読み取れません" + error;
    case ProblemCode::kClockGaveUp:
        return L"録画ファイルの時刻を最後まで読み取れませんでした" + error;
    case ProblemCode::kBeyondEnd:
        return L"チャプターの時刻 " + ClockText(problem.m_Time) + L" が録画の長さ " +
               ClockText(problem.m_EndTime) + L" を超えています";
    case ProblemCode::kNoKnownPoints:
        return L"録画の時刻を読み取れず、位置の分かっている時刻もないため、チャプターの位置を決め"
               L"られません";
    case ProblemCode::kCancelled:
        return L"中止しました";
    default:
        return problem.m_Reason;
    }
}

}  // namespace

const CCommandRow CChapterCommands::kCommands[] = {
    {COMMAND_NEXT_CHAPTER, L"NextChapter", L"次のチャプター", &CChapterCommands::NextChapter},
    {COMMAND_PREV_CHAPTER, L"PrevChapter", L"前のチャプター", &CChapterCommands::PrevChapter},
    {COMMAND_EDIT_CHAPTER, L"EditChapter", L"チャプターの編集", &CChapterCommands::ToggleEditDialog},
    {COMMAND_SELECT_CHAPTER, L"SelectChapter", L"チャプターの選択", &CChapterCommands::ToggleSelectDialog},
    {COMMAND_ADD_CHAPTER, L"AddChapter", L"チャプターを追加", &CChapterCommands::AddChapter},
};
const size_t CChapterCommands::kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

CChapterCommands::CChapterCommands(CChapterView &editDlg, CChapterView &selectDlg)
    : m_EditDlg(editDlg), m_SelectDlg(selectDlg), m_hwndHost(nullptr), m_fLinked(false) {}

bool CChapterCommands::Run(int id) {
    for (size_t i = 0; i < kCommandCount; ++i) {
        if (kCommands[i].m_Id != id) continue;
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
    const CChapterData *pChapters = m_Session.Chapters();
    if (pChapters == nullptr) return;

    CChapterInfo target;
    DWORD posLow = 0, posHigh = 0;
    if (!m_Link.GetPosition(posLow, posHigh)) return;

    if (direction == JUMP_NEXT) {
        int index = 0;
        if (!pChapters->FindNext(posLow, posHigh, target, &index)) return;
        m_Session.RememberJump(index);
        m_Link.RequestSeek(target.m_PosLow, target.m_PosHigh);
        return;
    }
    StepBack(MakePosition(posLow, posHigh), target);
    m_Link.RequestSeek(target.m_PosLow, target.m_PosHigh);
    m_Session.SetLastPrevTick(g_pfnGetTickCount());
}

// Within five seconds of the last previous-chapter command, one chapter back
// from the one last jumped to; otherwise, or when that jump was into another
// list than the one in memory now, the last chapter before the playing
// point. Stepping by an index of another list could seek forward. target
// stays at the start when there is no chapter to go to.
void CChapterCommands::StepBack(ULONGLONG position, CChapterInfo &target) {
    const CChapterData &chapters = *m_Session.Chapters();
    // Unsigned subtraction: one wrap of the tick count between two commands
    // still gives the true difference.
    const DWORD elapsed = g_pfnGetTickCount() - m_Session.LastPrevTick();
    int index = 0;
    if (elapsed <= kPrevChapterWindowMs && m_Session.JumpIndex(index)) {
        if (index > 0) chapters.GetAt(--index, target);
        m_Session.RememberJump(index);
        return;
    }
    if (!chapters.FindPrev(static_cast<DWORD>(position), static_cast<DWORD>(position >> 32),
                           target, &index))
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

void CChapterCommands::AddChapter() {
    if (!Prepare() || m_Session.Recording().empty()) return;
    if (m_EditDlg.IsVisible()) {
        m_EditDlg.AddPlayingPoint();
        return;
    }
    DWORD time = 0;
    ULONGLONG driverPos = 0;
    if (!ReadPlayingPoint(time, driverPos)) return;
    CChapterInfo chapter;
    SetPosition(chapter, ChapterPositionAt(driverPos));
    chapter.m_Time = time;
    bool added = false;
    if (!m_Session.AddChapter(chapter, added)) {
        // Nothing of this object is touched once the box has returned.
        const std::wstring text = kSaveFailedText + m_Session.ChapterFile();
        ::MessageBoxW(m_hwndHost, text.c_str(), kAddCaption, MB_OK | MB_ICONERROR);
        return;
    }
    if (added) m_SelectDlg.ChaptersChanged(m_Session.ChapterFile());
}

void CChapterCommands::ForgetFile() { m_Session.Forget(); }

void CChapterCommands::Close() {
    if (m_fLinked) {
        m_Link.Close();
        m_fLinked = false;
    }
    m_Session.Forget();
}

// A chapter of zeros is no chapter: a driver that does not answer adds
// nothing, and after one wait has run out a second would only keep the
// user waiting as long again.
bool CChapterCommands::ReadPlayingPoint(DWORD &time, ULONGLONG &position) {
    if (!m_fLinked) return false;
    DWORD readTime = 0, low = 0, high = 0;
    if (!m_Link.GetTime(readTime) || !m_Link.GetPosition(low, high)) return false;
    time = readTime;
    position = MakePosition(low, high);
    return true;
}

void CChapterCommands::SeekTo(const CChapterInfo &chapter) {
    m_Link.RequestSeek(chapter.m_PosLow, chapter.m_PosHigh);
    m_Session.RememberJump(0);
}

std::unique_ptr<CChapterData> CChapterCommands::ReadChapters(const std::wstring &chapterFile) {
    return m_Session.Read(chapterFile);
}

bool CChapterCommands::SaveChapters(const std::wstring &chapterFile,
                                    const CChapterData &chapters) {
    return m_Session.Save(chapterFile, chapters);
}

bool CChapterCommands::ExportChapters(const CChapterData &chapters, ExportFormat format,
                                      const std::wstring &path) {
    CChapterFileWriter writer;
    return ExportChapterFile(chapters, format, path, writer);
}

// The driver's time is taken to count from the start of the recording, so
// the playing point is a point of the recording's own.
bool CChapterCommands::ImportChapters(const std::wstring &listPath, const std::wstring &recording,
                                      const CChapterData &shown, CImportedChapters &imported,
                                      std::wstring &reason) {
    std::vector<CTimedPoint> points = KnownPointsOf(shown);
    DWORD time = 0;
    ULONGLONG position = 0;
    if (!recording.empty() && recording == m_Session.Recording() &&
        ReadPlayingPoint(time, position))
        points.push_back(CTimedPoint{time, position});
    CProblem problem;
    if (ImportChapterList(listPath, ChapterListFormat::kAuto, recording, points, imported, problem,
                          nullptr))
        return true;
    reason = ImportProblemText(problem);
    return false;
}
