// Following the file being played, and the four command handlers: the
// driver link, the current file and its chapters, and the memory of the last
// jump. The dialogs reach the same state through it as their owner.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "chapter/ChapterData.h"
#include "commands/ChapterView.h"
#include "commands/DialogOwner.h"
#include "link/Tavrel.h"

enum JumpDirection { JUMP_NEXT, JUMP_PREV };

class CChapterCommands : public CDialogOwner {
public:
    // The dialogs that the two dialog commands show and hide; they are only
    // used once a command runs.
    CChapterCommands(CChapterView &editDlg, CChapterView &selectDlg);
    CChapterCommands(const CChapterCommands &) = delete;
    CChapterCommands &operator=(const CChapterCommands &) = delete;

    // "Chapter" beside the plug-in, where the chapter files are; empty: none.
    void SetChapterFolder(const std::wstring &folder) { m_ChapterFolder = folder; }

    bool EnsureLinked();
    void UpdateCurrentFile();
    void JumpChapter(JumpDirection direction);
    void ToggleEditDialog();
    void ToggleSelectDialog();

    // The driver changed: the file and its chapters are forgotten; the link
    // and the memory of the last jump stay.
    void ForgetFile();
    // Closes the link and drops the chapters.
    void Close();

    bool ReadPlayingPoint(DWORD &time, ULONGLONG &position) override;
    void SeekTo(const CChapterInfo &chapter) override;
    void ReplaceChapters(std::unique_ptr<CChapterData> chapters) override;

private:
    // Tests reach the state below through it.
    friend class CTavrelChapterProbe;

    void ToggleDialog(CChapterView &dialog);

    CChapterView &m_EditDlg;
    CChapterView &m_SelectDlg;
    std::wstring m_ChapterFolder;
    bool m_fLinked;
    ITavrel m_Link;
    std::wstring m_CurrentFile;
    std::unique_ptr<CChapterData> m_pChapterData;
    DWORD m_LastPrevTick;
    int m_CurrentIndex;
};
