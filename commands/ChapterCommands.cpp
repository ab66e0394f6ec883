#include "commands/ChapterCommands.h"

#include <shlwapi.h>

#include <utility>

#include "commands/TickCount.h"

TickCountFunc g_pfnGetTickCount = ::GetTickCount;

namespace {

const DWORD kPrevChapterWindowMs = 5000;

}  // namespace

CChapterCommands::CChapterCommands(CChapterView &editDlg, CChapterView &selectDlg)
    : m_EditDlg(editDlg),
      m_SelectDlg(selectDlg),
      m_fLinked(false),
      m_LastPrevTick(0),
      m_CurrentIndex(0) {}

bool CChapterCommands::EnsureLinked() {
    if (m_fLinked) return true;
    if (!m_Link.Open(::GetCurrentProcessId())) return false;
    m_fLinked = true;
    return true;
}

void CChapterCommands::UpdateCurrentFile() {
    std::wstring name;
    if (!m_Link.GetFileName(name) || name.empty()) {
        m_CurrentFile.clear();
        m_pChapterData.reset();
        return;
    }
    if (name == m_CurrentFile) return;

    // Everything that can fail comes before the first change, so an
    // out-of-memory failure leaves the old file and its chapters in place.
    std::wstring path;
    GetChapterFilePath(m_ChapterFolder, name, path);
    std::unique_ptr<CChapterData> data;
    if (!path.empty() && ::PathFileExistsW(path.c_str())) data = CChapterData::Load(path);

    m_pChapterData = std::move(data);
    m_CurrentFile.swap(name);
}

void CChapterCommands::JumpChapter(JumpDirection direction) {
    if (!EnsureLinked()) return;
    UpdateCurrentFile();
    if (m_pChapterData == nullptr) return;

    CChapterInfo target;
    DWORD posLow = 0, posHigh = 0;
    if (!m_Link.GetPosition(posLow, posHigh)) return;

    if (direction == JUMP_NEXT) {
        if (m_pChapterData->FindNext(posLow, posHigh, target, &m_CurrentIndex))
            m_Link.RequestSeek(target.m_PosLow, target.m_PosHigh);
        return;
    }

    // Unsigned subtraction: one wrap of the tick count between two commands
    // still gives the true difference.
    const DWORD elapsed = g_pfnGetTickCount() - m_LastPrevTick;
    if (elapsed <= kPrevChapterWindowMs) {
        if (m_CurrentIndex == 0) {
            m_CurrentIndex = 0;
        } else {
            --m_CurrentIndex;
            m_pChapterData->GetAt(m_CurrentIndex, target);
        }
        m_Link.RequestSeek(target.m_PosLow, target.m_PosHigh);
    } else if (m_pChapterData->FindPrev(posLow, posHigh, target, &m_CurrentIndex)) {
        m_Link.RequestSeek(target.m_PosLow, target.m_PosHigh);
    } else {
        m_Link.RequestSeek(0, 0);
        m_CurrentIndex = 0;
    }
    m_LastPrevTick = g_pfnGetTickCount();
}

void CChapterCommands::ToggleEditDialog() {
    if (!EnsureLinked()) return;
    UpdateCurrentFile();
    ToggleDialog(m_EditDlg);
}

void CChapterCommands::ToggleSelectDialog() {
    if (!EnsureLinked()) return;
    UpdateCurrentFile();
    ToggleDialog(m_SelectDlg);
}

// Hides a visible dialog; otherwise points it at the current file's chapter
// file and shows it, when there is a current file.
void CChapterCommands::ToggleDialog(CChapterView &dialog) {
    if (dialog.IsVisible()) {
        dialog.Hide();
        return;
    }
    if (m_CurrentFile.empty()) return;
    std::wstring chapterFile;
    GetChapterFilePath(m_ChapterFolder, m_CurrentFile, chapterFile);
    dialog.ShowFile(chapterFile);
}

void CChapterCommands::ForgetFile() {
    m_pChapterData.reset();
    m_CurrentFile.clear();
}

void CChapterCommands::Close() {
    if (m_fLinked) {
        m_Link.Close();
        m_fLinked = false;
    }
    m_pChapterData.reset();
}

bool CChapterCommands::ReadPlayingPoint(DWORD &time, ULONGLONG &position) {
    if (!m_fLinked) return false;
    DWORD value = 0;
    time = m_Link.GetTime(value) ? value : 0;
    DWORD low = 0, high = 0;
    position = m_Link.GetPosition(low, high) ? MakePosition(low, high) : 0;
    return true;
}

void CChapterCommands::SeekTo(const CChapterInfo &chapter) {
    m_Link.RequestSeek(chapter.m_PosLow, chapter.m_PosHigh);
    m_CurrentIndex = 0;
}

void CChapterCommands::ReplaceChapters(std::unique_ptr<CChapterData> chapters) {
    m_pChapterData = std::move(chapters);
}
