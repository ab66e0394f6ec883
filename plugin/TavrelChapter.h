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
    void OnStop();
    void OnCommand(int id);

    // What the dialogs ask of their owner.
    bool ReadPlayingPoint(DWORD &time, ULONGLONG &position) override;
    void SeekTo(const CChapterInfo &chapter) override;
    void ReplaceChapters(std::unique_ptr<CChapterData> chapters) override;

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
