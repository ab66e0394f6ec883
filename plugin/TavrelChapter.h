// The plug-in object: all of the plug-in's state, its start-up and shut-down,
// and the dispatch of host events.
#pragma once

#include <windows.h>

#include <string>

#include "chapter/ChapterData.h"
#include "dialogs/ChapterEditDlg.h"
#include "dialogs/ChapterSelectDlg.h"
#include "link/Tavrel.h"
#include "plugin/TVTestPlugin.h"

enum JumpDirection { JUMP_NEXT, JUMP_PREV };

class CTavrelChapter : public TVTest::CTVTestPlugin {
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

    bool m_fEnabled;
    bool m_fLinked;
    ITavrel m_Link;
    std::wstring m_CurrentFile;
    CChapterData *m_pChapterData;
    CChapterEditDlg m_EditDlg;
    CChapterSelectDlg m_SelectDlg;
    DWORD m_LastPrevTick;
    int m_CurrentIndex;

private:
    LRESULT OnEvent(UINT Event, LPARAM lParam1);
    void Enable();
    void Disable();
    void OnStop();
    void OnCommand(int id);
    void DropChapterData();
};
