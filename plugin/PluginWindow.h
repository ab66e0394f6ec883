// The plug-in's own window, message-only: the worker's finished jobs are
// announced to it, and the watch on what is played runs from its timer, both
// on the host's thread; a thread that unloads the module has the plug-in
// dropped through it, on that thread too.
#pragma once

#include <windows.h>

#include "win/Resource.h"

class CPluginWindowHandler {
public:
    virtual ~CPluginWindowHandler() {}
    virtual void OnJobDone() = 0;
    virtual void OnWatchTick() = 0;
    // Sent from another thread that unloads the module: whatever the host's
    // thread owns goes, there.
    virtual void OnDrop() {}
};

class CPluginWindow {
public:
    // Posted by the worker for each job that has finished.
    static constexpr UINT kJobDoneMessage = WM_APP + 1;
    static constexpr UINT kDropMessage = WM_APP + 2;
    static constexpr UINT_PTR kWatchTimer = 1;

    CPluginWindow() = default;
    virtual ~CPluginWindow();
    CPluginWindow(const CPluginWindow &) = delete;
    CPluginWindow &operator=(const CPluginWindow &) = delete;

    // False when the window cannot be made; the plug-in then reads nothing
    // in the background and watches nothing.
    bool Create(HINSTANCE module, CPluginWindowHandler *pHandler);
    void Destroy();
    HWND Handle() const { return m_hwnd.get(); }
    // The watch's turns, periodMs apart; Stop ends them.
    void StartWatch(UINT periodMs);
    void StopWatch();

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    win::unique_window m_hwnd;
    HINSTANCE m_hModule = nullptr;
};
