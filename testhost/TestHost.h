// Plays the host application towards the plug-in, the way the real host
// does: loads the DLL from a folder of its own, looks up the four exports by
// their plain names, hands over a parameter block whose message function
// records every message, owns a real main window, delivers events through the
// installed handler, runs a plain message loop, and finalises and unloads.
//
// What the real host does, and so this one:
// - start-up: TVTGetVersion (only its major and minor parts are checked),
//   TVTGetPluginInfo (TRUE and a non-empty name), TVTInitialize; a FALSE from
//   TVTInitialize unloads the DLL without TVTFinalize;
// - commands count only when registered during TVTInitialize;
// - event 0 answered with 0 leaves the plug-in in its old state;
// - event 4 means that the host's driver was changed or closed;
// - event 13 comes whether or not the plug-in is enabled;
// - the settings (event 1, the first parameter the window that owns them)
//   are offered only to a plug-in whose information has flag 1, enabled or
//   not, and the answer says whether the user confirmed them;
// - its message loop gives keyboard input to the dialog manager only for the
//   host's own windows, and its shortcut keys fire for a key in any window of
//   the thread unless that window asks for characters or arrows;
// - shut-down: the event handler is cleared, the main window is destroyed
//   (the windows it owns first), TVTFinalize runs inside that destruction and
//   the DLL is unloaded; no disable event comes first.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "plugin/TVTestPlugin.h"

struct HostMessage {
    UINT Message;
    LPARAM Param1;
    LPARAM Param2;
    // For message 53: copies of the records, taken while the call lasts.
    std::vector<int> CommandIds;
    std::vector<std::wstring> CommandTexts;  // pszText: "NextChapter"
    std::vector<std::wstring> CommandNames;  // pszName: the name shown
};

// The ways a host lets a plug-in go, at any moment: from its own loop, or
// from inside a box or dialog of the plug-in's whose loop runs its messages.
enum class HostEnd {
    kFinalizeAndFree,  // TVTFinalize, then FreeLibrary
    kFinalize,         // TVTFinalize; the DLL stays loaded
    kFree,             // FreeLibrary without TVTFinalize
    kShutDown,         // the host's way out: its main window destroyed
};
const char *HostEndName(HostEnd how);

// A command as the host binds it to keys once the plug-ins are loaded.
struct HostCommand {
    int ID;
    std::wstring Key;        // "<DLL file name>:<command text>"
    std::wstring ShownName;  // "<plug-in name> : <command name>"
};

class CTestHost {
public:
    CTestHost();
    // Hands the plug-in a main window that the caller owns and keeps alive
    // for as long as this host; the host neither creates nor destroys one.
    // The caller's window calls OnMainWindowDestroyed from its WM_DESTROY.
    explicit CTestHost(HWND mainWindow);
    virtual ~CTestHost();
    CTestHost(const CTestHost &) = delete;
    CTestHost &operator=(const CTestHost &) = delete;

    // Copies sourceDll into folder (created when missing) and loads the copy.
    bool Load(const std::wstring &sourceDll, const std::wstring &folder);
    // Loads the DLL where it is.
    bool LoadInPlace(const std::wstring &dllPath);
    bool IsLoaded() const { return m_hModule != nullptr; }
    HMODULE Module() const { return m_hModule; }
    const std::wstring &PluginPath() const { return m_PluginPath; }

    // The host's start-up of a loaded plug-in: version, information,
    // initialisation, each refused as the host refuses it. False when the
    // plug-in was refused (and, after a failed TVTInitialize, unloaded).
    bool Start();

    DWORD GetVersion();
    BOOL GetPluginInfo(TVTest::PluginInfo *pInfo);
    // A FALSE answer unloads the DLL at once, without TVTFinalize.
    BOOL Initialize();
    BOOL Finalize();
    // FreeLibrary, with or without a TVTFinalize before it.
    void Unload();
    // Lets the plug-in go in one of the ways above.
    void End(HostEnd how);

    bool HasEventHandler() const { return m_EventCallback != nullptr; }
    LRESULT SendEvent(UINT event, LPARAM param1, LPARAM param2 = 0);
    // Event 0; the host takes the new state only when the answer is not 0.
    LRESULT Enable(bool enable);
    bool IsEnabled() const { return m_fEnabled; }
    LRESULT Command(int id) { return SendEvent(TVTest::EVENT_COMMAND, id); }
    // Event 4: the host's driver was changed, closed or opened.
    LRESULT DriverChanged() { return SendEvent(TVTest::EVENT_DRIVERCHANGE, 0); }
    // The user's 設定 button for the plug-in: event 1 with owner, only for
    // a plug-in that said it has settings (FALSE otherwise, unsent).
    LRESULT ShowSettings(HWND owner);

    // The host's shortcut keys. The handler sees each key message that no
    // window asking for characters or arrows holds back, whichever window of
    // the thread it is for, and answers true when it used the key.
    typedef std::function<bool(const MSG &)> ShortcutHandler;
    void SetShortcuts(const ShortcutHandler &handler) { m_Shortcuts = handler; }
    // A window of the host's own whose keyboard input goes through the
    // dialog manager. Plug-in windows are never among them.
    void AddOwnDialog(HWND hwnd) { m_OwnDialogs.push_back(hwnd); }
    void RemoveOwnDialog(HWND hwnd);
    // The host's loop for one message: its shortcuts, its own dialogs, then
    // TranslateMessage and DispatchMessage.
    void ProcessMessage(MSG &msg);
    // Every message waiting for this thread, through ProcessMessage.
    void PumpMessages();
    // ProcessMessage until WM_QUIT; returns its exit code.
    int RunMessageLoop();

    // The host's way out; see above. A host that owns its main window
    // destroys it here; afterwards it has none.
    void ShutDown();
    // From the main window's WM_DESTROY: clears the event handler, runs
    // TVTFinalize for an initialised plug-in and unloads it.
    void OnMainWindowDestroyed();

    HWND MainWindow() const { return m_hwndMain; }
    const std::vector<HostMessage> &Messages() const { return m_Messages; }
    void ClearMessages() { m_Messages.clear(); }
    // The commands bound during the last TVTInitialize.
    const std::vector<HostCommand> &Commands() const { return m_Commands; }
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

    static LRESULT WINAPI MessageCallback(TVTest::PluginParam *pParam, UINT Message, LPARAM lParam1,
                                          LPARAM lParam2);
    static LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    bool Bind();
    void RecordCommands(const TVTest::CommandInfo *pCommands, LPARAM count, HostMessage &record);
    bool IsShortcut(const MSG &msg) const;
    bool IsOwnDialogMessage(MSG &msg) const;

    Block m_Block;
    HWND m_hwndMain;
    bool m_fOwnsMain;
    HMODULE m_hModule;
    std::wstring m_PluginPath;
    std::wstring m_PluginName;
    std::vector<HostMessage> m_Messages;
    std::vector<HostCommand> m_Commands;
    bool m_fInitializing;
    bool m_fInitialized;
    bool m_fEnabled;
    TVTest::EventCallbackFunc m_EventCallback;
    void *m_pEventClient;
    ShortcutHandler m_Shortcuts;
    std::vector<HWND> m_OwnDialogs;

    typedef DWORD(WINAPI *GetVersionFunc)();
    typedef BOOL(WINAPI *GetPluginInfoFunc)(TVTest::PluginInfo *);
    typedef BOOL(WINAPI *InitializeFunc)(TVTest::PluginParam *);
    typedef BOOL(WINAPI *FinalizeFunc)();
    GetVersionFunc m_pGetVersion;
    GetPluginInfoFunc m_pGetPluginInfo;
    InitializeFunc m_pInitialize;
    FinalizeFunc m_pFinalize;
    DWORD m_PluginFlags;
};
