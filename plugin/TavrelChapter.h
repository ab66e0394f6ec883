// The plug-in object: all of the plug-in's state, its start-up and shut-down,
// and the dispatch of host events.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "chapter/ChapterData.h"
#include "dialogs/ChapterEditDlg.h"
#include "dialogs/ChapterSelectDlg.h"
#include "dialogs/DialogOwner.h"
#include "link/Tavrel.h"
#include "plugin/TVTestPlugin.h"

enum JumpDirection { JUMP_NEXT, JUMP_PREV };

// The identifiers of the four host commands, as event 13 carries them.
enum CommandId {
    COMMAND_NEXT_CHAPTER = 1,
    COMMAND_PREV_CHAPTER = 2,
    COMMAND_EDIT_CHAPTER = 3,
    COMMAND_SELECT_CHAPTER = 4,
};

class CTavrelChapter : public TVTest::CTVTestPlugin, private CDialogOwner {
public:
    CTavrelChapter();
    ~CTavrelChapter() override;

    bool GetPluginInfo(TVTest::PluginInfo *pInfo) override;
    bool Initialize() override;
    bool Finalize() override;

    static LRESULT WINAPI EventCallback(UINT Event, LPARAM lParam1, LPARAM lParam2,
                                        void *pClientData);

    // Command handlers (commands/).
    bool EnsureLinked();
    void UpdateCurrentFile();
    void JumpChapter(JumpDirection direction);
    void ToggleEditDialog();
    void ToggleSelectDialog();

private:
    // Tests reach the state below through it.
    friend class CTavrelChapterProbe;

    LRESULT OnEvent(UINT Event, LPARAM lParam1);
    void Enable();
    void Disable();
    void OnDriverChange();
    void OnCommand(int id);

    // What the dialogs ask of their owner.
    bool ReadPlayingPoint(DWORD &time, ULONGLONG &position) override;
    void SeekTo(const CChapterInfo &chapter) override;
    void ReplaceChapters(std::unique_ptr<CChapterData> chapters) override;

    // "Chapter" beside the DLL, found once by Initialize; empty before.
    std::wstring m_ChapterFolder;
    bool m_fEnabled;
    bool m_fLinked;
    ITavrel m_Link;
    std::wstring m_CurrentFile;
    std::unique_ptr<CChapterData> m_pChapterData;
    CChapterEditDlg m_EditDlg;
    CChapterSelectDlg m_SelectDlg;
    DWORD m_LastPrevTick;
    int m_CurrentIndex;
};
