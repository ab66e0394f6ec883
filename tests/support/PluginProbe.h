// The plug-in object's private state, for tests that start it from a given
// state or check what a step left behind.
#pragma once

#include <memory>
#include <string>

#include "plugin/TavrelChapter.h"
#include "support/BackgroundKit.h"

// What the pickup's notice window has said since this was made, as a
// message box catcher counts boxes: how many notices, and the last one.
class CNoticeSeen {
public:
    explicit CNoticeSeen(CPickupNoticeBox &notice) : m_Notice(notice), m_Before(notice.Count()) {}
    int Count() const { return m_Notice.Count() - m_Before; }
    const std::wstring &Text() const { return m_Notice.Last(); }

private:
    CPickupNoticeBox &m_Notice;
    int m_Before;
};

class CTavrelChapterProbe {
public:
    explicit CTavrelChapterProbe(CTavrelChapter &plugin) : m_Plugin(plugin) {}

    bool &Enabled() { return m_Plugin.m_fEnabled; }
    CChapterCommands &Commands() { return m_Plugin.m_Commands; }
    bool &Linked() { return Commands().m_fLinked; }
    ITavrel &Link() { return Commands().m_Link; }
    CChapterSession &Session() { return Commands().m_Session; }
    std::wstring &CurrentFile() { return Session().m_Recording; }
    std::wstring &CurrentChapterFile() { return Session().m_ChapterFile; }
    std::shared_ptr<CChapterData> &ChapterData() { return Session().m_pChapters; }
    CChapterEditDlg &EditDlg() { return m_Plugin.m_EditDlg; }
    CChapterSelectDlg &SelectDlg() { return m_Plugin.m_SelectDlg; }
    CWorker &Worker() { return m_Plugin.m_Worker; }
    CPluginWindow &Window() { return m_Plugin.m_Window; }
    // Where the settings are read at enable and written by event 1.
    std::wstring &SettingsFile() { return m_Plugin.m_SettingsFile; }
    CListPickup &Pickup() { return Commands().m_Pickup; }
    CPickupMemory &PickupMemory() { return Pickup().m_Memory; }
    CPickupNoticeBox &Notice() { return m_Plugin.m_Notice; }
    // The worker's jobs run to their end, and the edit dialog's import has
    // come back to it. False when they had not after timeoutMs.
    bool FinishJobs(DWORD timeoutMs = 20000) {
        return testing_support::PumpUntil(
            [&] { return !Worker().IsBusy() && !EditDlg().IsImporting(); }, timeoutMs);
    }
    DWORD &LastPrevTick() { return Session().m_LastPrevTick; }
    int &CurrentIndex() { return Session().m_CurrentIndex; }
    // The index as a jump into the chapters in memory now leaves it.
    void RememberJump(int index) { Session().RememberJump(index); }
    // The recording as a command that found it playing leaves it, with the
    // chapters given (null: none).
    void Play(const std::wstring &recording, CChapterData *pChapters) {
        CurrentFile() = recording;
        CurrentChapterFile() = Session().ChapterFileOf(recording);
        ChapterData().reset(pChapters);
        Session().m_Stamp = FileStampOf(CurrentChapterFile());
    }

    // Initialize with a host that answers every message with 0 and has no
    // main window, as the tests that drive the object directly want it.
    bool InitializeQuietly() {
        static TVTest::PluginParam s_Quiet = {QuietHost, nullptr, {}};
        m_Plugin.m_pParam = &s_Quiet;
        m_Plugin.m_pApp.reset(new TVTest::CTVTestApp(&s_Quiet));
        return m_Plugin.Initialize();
    }
    std::wstring &ChapterFolder() { return Session().m_ChapterFolder; }

    // The link opened to this process's driver, as the first command opens it.
    bool OpenLink() {
        if (!Link().Open(::GetCurrentProcessId())) return false;
        Linked() = true;
        return true;
    }
    void CloseLink() {
        Link().Close();
        Linked() = false;
    }

private:
    static LRESULT WINAPI QuietHost(TVTest::PluginParam *, UINT, LPARAM, LPARAM) { return 0; }

    CTavrelChapter &m_Plugin;
};
