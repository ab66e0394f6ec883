// Plays the host application towards the plug-in, the way the real host
// does: loads the DLL from a folder of its own, looks up the four exports by
// their plain names, hands over a parameter block whose message function
// records every message, owns a real main window, delivers events through the
// installed handler, and finalises and unloads.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "plugin/TVTestPlugin.h"

struct HostMessage {
    UINT Message;
    LPARAM Param1;
    LPARAM Param2;
    // For message 53: copies of the records, taken while the call lasts.
    std::vector<int> CommandIds;
    std::vector<std::wstring> CommandNames;
    std::vector<std::wstring> CommandTexts;
};

class CTestHost {
public:
    CTestHost();
    // Hands the plug-in a main window that the caller owns and keeps alive
    // for as long as this host; the host neither creates nor destroys one.
    explicit CTestHost(HWND mainWindow);
    virtual ~CTestHost();
    CTestHost(const CTestHost &) = delete;
    CTestHost &operator=(const CTestHost &) = delete;

    // Copies sourceDll into folder (created when missing) and loads the copy.
    bool Load(const std::wstring &sourceDll, const std::wstring &folder);
    // Loads the DLL where it is.
    bool LoadInPlace(const std::wstring &dllPath);
    bool IsLoaded() const { return m_hModule != nullptr; }
    const std::wstring &PluginPath() const { return m_PluginPath; }

    DWORD GetVersion();
    BOOL GetPluginInfo(TVTest::PluginInfo *pInfo);
    BOOL Initialize();
    BOOL Finalize();
    void Unload();

    bool HasEventHandler() const { return m_EventCallback != nullptr; }
    LRESULT SendEvent(UINT event, LPARAM param1, LPARAM param2 = 0);
    LRESULT Enable(bool enable) { return SendEvent(TVTest::EVENT_PLUGINENABLE, enable ? 1 : 0); }
    LRESULT Command(int id) { return SendEvent(TVTest::EVENT_COMMAND, id); }
    LRESULT Stop() { return SendEvent(TVTest::EVENT_STOP, 0); }

    HWND MainWindow() const { return m_hwndMain; }
    const std::vector<HostMessage> &Messages() const { return m_Messages; }
    void ClearMessages() { m_Messages.clear(); }
    // Windows the plug-in owns below the main window (the dialogs).
    std::vector<HWND> OwnedWindows() const;

    // The folder of the built plug-in, found from the running program: the
    // program's folder or the one above it.
    static std::wstring FindBuiltPlugin();

private:
    struct Block {
        TVTest::PluginParam Param;  // first, so the plug-in's pointer is ours
        CTestHost *pHost;
    };

    static LRESULT WINAPI MessageCallback(TVTest::PluginParam *pParam, UINT Message,
                                          LPARAM lParam1, LPARAM lParam2);
    bool Bind();

    Block m_Block;
    HWND m_hwndMain;
    bool m_fOwnsMain;
    HMODULE m_hModule;
    std::wstring m_PluginPath;
    std::vector<HostMessage> m_Messages;
    TVTest::EventCallbackFunc m_EventCallback;
    void *m_pEventClient;

    typedef DWORD(WINAPI *GetVersionFunc)();
    typedef BOOL(WINAPI *GetPluginInfoFunc)(TVTest::PluginInfo *);
    typedef BOOL(WINAPI *InitializeFunc)(TVTest::PluginParam *);
    typedef BOOL(WINAPI *FinalizeFunc)();
    GetVersionFunc m_pGetVersion;
    GetPluginInfoFunc m_pGetPluginInfo;
    InitializeFunc m_pInitialize;
    FinalizeFunc m_pFinalize;
};
