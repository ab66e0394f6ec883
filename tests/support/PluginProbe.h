// The plug-in object's private state, for tests that start it from a given
// state or check what a step left behind.
#pragma once

#include <memory>
#include <string>

#include "plugin/TavrelChapter.h"

class CTavrelChapterProbe {
public:
    explicit CTavrelChapterProbe(CTavrelChapter &plugin) : m_Plugin(plugin) {}

    bool &Enabled() { return m_Plugin.m_fEnabled; }
    bool &Linked() { return m_Plugin.m_fLinked; }
    ITavrel &Link() { return m_Plugin.m_Link; }
    std::wstring &CurrentFile() { return m_Plugin.m_CurrentFile; }
    std::unique_ptr<CChapterData> &ChapterData() { return m_Plugin.m_pChapterData; }
    CChapterEditDlg &EditDlg() { return m_Plugin.m_EditDlg; }
    CChapterSelectDlg &SelectDlg() { return m_Plugin.m_SelectDlg; }
    DWORD &LastPrevTick() { return m_Plugin.m_LastPrevTick; }
    int &CurrentIndex() { return m_Plugin.m_CurrentIndex; }

    // Initialize with a host that answers every message with 0 and has no
    // main window, as the tests that drive the object directly want it.
    bool InitializeQuietly() {
        static TVTest::PluginParam s_Quiet = {QuietHost, nullptr};
        m_Plugin.m_pParam = &s_Quiet;
        m_Plugin.m_pApp.reset(new TVTest::CTVTestApp(&s_Quiet));
        return m_Plugin.Initialize();
    }
    std::wstring &ChapterFolder() { return m_Plugin.m_ChapterFolder; }

    // The link opened to this process's driver, as the first command opens it.
    bool OpenLink() {
        if (!m_Plugin.m_Link.Open(::GetCurrentProcessId())) return false;
        m_Plugin.m_fLinked = true;
        return true;
    }
    void CloseLink() {
        m_Plugin.m_Link.Close();
        m_Plugin.m_fLinked = false;
    }

private:
    static LRESULT WINAPI QuietHost(TVTest::PluginParam *, UINT, LPARAM, LPARAM) { return 0; }

    CTavrelChapter &m_Plugin;
};
