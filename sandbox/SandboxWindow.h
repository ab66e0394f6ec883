// The sandbox's main window: it stands in for the host application (through
// the test host, which loads the plug-in the way the host does) and for the
// playback driver (the stand-in driver, in this process under its id). It
// shows the simulated recording, plays and pauses it, carries out the
// driver's seek requests, and sends the plug-in its events.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakedriver/FakeDriver.h"
#include "sandbox/DialogUnits.h"
#include "sandbox/Playback.h"
#include "testhost/TestHost.h"
#include "win/Resource.h"

class CSandboxWindow {
public:
    // Every command is in the menu with its key; the first BUTTON_COUNT have
    // a button too, so that the window stays as wide as it was.
    enum { COMMAND_COUNT = 7, BUTTON_COUNT = 5 };

    CSandboxWindow();
    virtual ~CSandboxWindow();
    CSandboxWindow(const CSandboxWindow &) = delete;
    CSandboxWindow &operator=(const CSandboxWindow &) = delete;

    // Creates the window and the driver, and loads the plug-in from a copy
    // in pluginFolder. The window exists even when loading failed (LoadError
    // says why), so that the failure can be shown.
    bool Create(const std::wstring &pluginFolder, int showCommand);
    const std::wstring &LoadError() const { return m_LoadError; }
    HWND Window() const { return m_Window.get(); }
    // The host's message loop, until WM_QUIT; returns its code.
    int RunMessageLoop();

    // What the menu, the buttons and the keys do; also the tour's handles.
    bool IsPluginReady() const { return m_fInitialized; }
    bool IsPluginEnabled() const { return m_fEnabled; }
    void SetPluginEnabled(bool enable);
    void RunCommand(int id);
    void StopPlayback();
    // The host's driver: opening or closing it sends the plug-in event 4.
    bool OpenDriver();
    void CloseDriver();
    void ChooseRecording(size_t index);
    // The host's settings button for the plug-in (event 1), modal.
    void ShowSettings();
    // The same, from the message loop: for the tour, whose tick must return.
    void PostSettings();
    void Play();
    void Pause();
    void TogglePlay();
    // A seek by the user on the driver's side, not a request of the plug-in.
    void MoveTo(DWORD timeMs);
    void Log(const std::wstring &line);

    // Beside the main window rather than over it, where the plug-in puts
    // them. (Under Wine with no window manager, a dialog that lies wholly
    // inside its owner shows black.)
    void PlaceDialogs();
    // The plug-in's dialogs, once it has been enabled; null otherwise.
    HWND EditDialog() const;
    HWND SelectDialog() const;
    CFakeDriver &Driver() { return m_Driver; }
    const CPlayback &Playback() const { return m_Playback; }
    const std::vector<std::wstring> &LogLines() const { return m_LogLines; }
    std::wstring ChapterFolder() const;
    const std::wstring &CommandText(int id) const;

    // Called on a timer of its own while set; the tour steps through it.
    void SetTicker(DWORD intervalMs, const std::function<void()> &tick);
    // Closes the window; the message loop then ends with this code.
    void Close(int exitCode);

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id, int code);
    void OnTimer(UINT_PTR id);
    void OnSeekRequest(DWORD posLow, DWORD posHigh);
    void OnScroll(int code);
    // The controls placed in dialog units of the window's font, each at
    // least as wide as its text; the window is never made smaller than what
    // that needs.
    struct Metrics;
    Metrics Measure() const;
    void Layout(int width, int height);
    SIZE MinimumClientSize() const;
    SIZE WindowSizeFor(SIZE client) const;
    void Shutdown();
    void SendDriverChanged();

    bool LoadPlugin(const std::wstring &pluginFolder);
    void ReadRegisteredCommands();
    void BuildMenu();
    void BuildAccelerators();
    void CreateControls();
    HWND AddControl(const WCHAR *className, const WCHAR *text, DWORD style, int id);
    HWND FindDialog(int listId) const;

    void PushToDriver();
    void MakeRecordingFile(size_t index);
    void UpdateView();
    void UpdatePluginControls();

    win::unique_window m_Window;
    std::unique_ptr<CTestHost> m_pHost;
    CFakeDriver m_Driver;
    CPlayback m_Playback;
    win::unique_gdiobj m_Font;
    CDialogUnits m_Units;
    win::unique_accel m_Accelerators;
    std::wstring m_LoadError;
    std::wstring m_CommandNames[COMMAND_COUNT];
    std::vector<std::wstring> m_LogLines;
    std::wstring m_ShownPosition;
    std::function<void()> m_Tick;
    DWORD m_StartTick;
    bool m_fInitialized;
    bool m_fEnabled;
    bool m_fDragging;
    bool m_fShutDown;
    int m_ExitCode;
};
