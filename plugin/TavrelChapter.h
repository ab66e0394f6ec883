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

    // What the host shows of the plug-in; no object needed.
    static void Describe(TVTest::PluginInfo &info);
    bool GetPluginInfo(TVTest::PluginInfo *pInfo) override;
    bool Initialize() override;
    // Everything the plug-in made goes, windows and notices included; what a
    // modal loop still up returns to writes nothing.
    bool Finalize() override;

    // The calling thread is the one the host initialised the plug-in on.
    bool OnHostThread() const;
    // From another thread, which gives back the module's last reference: the
    // object is dropped on the host's thread, which owns its windows and its
    // hook. True when it has been (g_pPlugin is empty then).
    bool DropOnHostThread();

    static LRESULT WINAPI EventCallback(UINT Event, LPARAM lParam1, LPARAM lParam2,
                                        void *pClientData);

private:
    // Tests reach the state below through it.
    friend class CTavrelChapterProbe;

    // How long an unload on another thread waits for the host's thread.
    static const UINT kDropWaitMs = 5000;

    LRESULT OnEvent(UINT Event, LPARAM lParam1);
    void Enable();
    void Disable();
    void OnDriverChange();
    void OnCommand(int id);
    // Event 1: the settings dialog, owned by hwndOwner; true for OK.
    bool OnSettings(HWND hwndOwner);
    void OnJobDone() override;
    void OnWatchTick() override;
    void OnDrop() override;
    // The watch and the worker stop; jobs are cancelled and dropped.
    void StopBackground();

    bool m_fEnabled;
    DWORD m_HostThread;
    // Until Finalize: code after a modal loop, whose object may be gone when
    // the loop returns, holds a weak copy and asks it.
    std::shared_ptr<int> m_pAlive;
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
    // From Initialize to Finalize; its watch runs while enabled. Declared
    // last with the worker, so that the thread has ended before anything it
    // was given goes.
    CPluginWindow m_Window;
    CWorker m_Worker;
    // The time the watch's timer is set to now.
    DWORD m_WatchDelayMs = 0;
};
