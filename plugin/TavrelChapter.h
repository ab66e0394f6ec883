// The plug-in object: it holds the two dialogs and the command state
// (commands/), starts and shuts down, and dispatches the host's events.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "commands/ChapterCommands.h"
#include "dialogs/ChapterEditDlg.h"
#include "dialogs/ChapterSelectDlg.h"
#include "dialogs/DialogKeyboard.h"
#include "dialogs/PickupNotice.h"
#include "jobs/Worker.h"
#include "plugin/PluginWindow.h"
#include "plugin/TVTestPlugin.h"

class CTavrelChapter : public TVTest::CTVTestPlugin, private CPluginWindowHandler {
public:
    CTavrelChapter();
    ~CTavrelChapter() override;

    bool GetPluginInfo(TVTest::PluginInfo *pInfo) override;
    bool Initialize() override;
    bool Finalize() override;

    static LRESULT WINAPI EventCallback(UINT Event, LPARAM lParam1, LPARAM lParam2,
                                        void *pClientData);

private:
    // Tests reach the state below through it.
    friend class CTavrelChapterProbe;

    LRESULT OnEvent(UINT Event, LPARAM lParam1);
    void Enable();
    void Disable();
    void OnDriverChange();
    void OnCommand(int id);
    // Event 1: the settings dialog, owned by hwndOwner; true for OK.
    bool OnSettings(HWND hwndOwner);
    void OnJobDone() override;
    void OnWatchTick() override;
    // The worker and the window go; jobs are cancelled and dropped.
    void StopBackground();

    bool m_fEnabled;
    std::wstring m_SettingsFile;
    // The link, the current file and its chapters, and the dialogs' owner:
    // declared before the dialogs, so that they go first.
    CChapterCommands m_Commands;
    CChapterEditDlg m_EditDlg;
    CChapterSelectDlg m_SelectDlg;
    // Exists only while enabled; declared after the dialogs, so that an
    // unload without TVTFinalize removes it before they go.
    CDialogKeyboard m_Keyboard;
    CPickupNoticeBox m_Notice;
    // Exists only while enabled, as the worker's thread does; declared last,
    // so that the thread has ended before anything it was given goes.
    CPluginWindow m_Window;
    CWorker m_Worker;
    // The time the watch's timer is set to now.
    DWORD m_WatchDelayMs = 0;
};
