// Following the file being played, and the four command handlers.
#include <shlwapi.h>

#include <memory>

#include "commands/TickCount.h"
#include "plugin/TavrelChapter.h"

TickCountFunc g_pfnGetTickCount = ::GetTickCount;

namespace {

const DWORD kPrevChapterWindowMs = 5000;

// Hides a visible dialog; otherwise points it at the current file's chapter
// file and shows it, when there is a current file.
void ToggleDialog(CChapterDialog &dialog, const std::wstring &chapterFolder,
                  const std::wstring &currentFile) {
    if (dialog.IsVisible()) {
        dialog.Hide();
        return;
    }
    if (currentFile.empty()) return;
    GetChapterFilePath(chapterFolder, currentFile, dialog.m_FilePath);
    dialog.Show();
}

}  // namespace

bool CTavrelChapter::EnsureLinked() {
    if (m_fLinked) return true;
    if (!m_Link.Open(::GetCurrentProcessId())) return false;
    m_fLinked = true;
    return true;
}

void CTavrelChapter::UpdateCurrentFile() {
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

void CTavrelChapter::JumpChapter(JumpDirection direction) {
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

void CTavrelChapter::ToggleEditDialog() {
    if (!EnsureLinked()) return;
    UpdateCurrentFile();
    ToggleDialog(m_EditDlg, m_ChapterFolder, m_CurrentFile);
}

void CTavrelChapter::ToggleSelectDialog() {
    if (!EnsureLinked()) return;
    UpdateCurrentFile();
    ToggleDialog(m_SelectDlg, m_ChapterFolder, m_CurrentFile);
}
