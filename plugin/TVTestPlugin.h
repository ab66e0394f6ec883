// The host's plug-in interface, as far as this plug-in uses it: the records
// that cross the boundary, the message and event numbers, and the two classes
// that frame a plug-in object. Every function on the boundary, in either
// direction, is WINAPI; integers and pointers are 32 bits wide.
#pragma once

#include <windows.h>

#include <memory>

namespace TVTest {

enum { PLUGIN_VERSION = 11 };

// Information record flags.
enum { PLUGIN_FLAG_HASSETTINGS = 0x00000001 };

// Information record: five 32-bit fields in this order.
struct PluginInfo {
    DWORD Type;
    DWORD Flags;
    LPCWSTR pszPluginName;
    LPCWSTR pszCopyright;
    LPCWSTR pszDescription;
};

// Command record: three 32-bit fields in this order. pszText is the
// command's own text, from which the host forms its key for the command;
// pszName is the name the host shows for it.
struct CommandInfo {
    int ID;
    LPCWSTR pszText;
    LPCWSTR pszName;
};

struct PluginParam;

typedef LRESULT(WINAPI *MessageCallbackFunc)(PluginParam *pParam, UINT Message, LPARAM lParam1,
                                             LPARAM lParam2);
typedef LRESULT(WINAPI *EventCallbackFunc)(UINT Event, LPARAM lParam1, LPARAM lParam2,
                                           void *pClientData);

// Host parameter block: the plug-in reads words 0 and 1 only.
struct PluginParam {
    MessageCallbackFunc Callback;
    HWND hwndApp;
};

enum {
    MESSAGE_SETEVENTCALLBACK = 3,
    MESSAGE_REGISTERCOMMAND = 53,
};

enum {
    EVENT_PLUGINENABLE = 0,
    // The user asked for the plug-in's settings: the first parameter is the
    // window to own the dialog; TRUE when the user confirmed them.
    EVENT_PLUGINSETTINGS = 1,
    // The host's driver was changed or closed (also for the driver it opens
    // at start-up). No parameters; the host ignores the result.
    EVENT_DRIVERCHANGE = 4,
    EVENT_COMMAND = 13,
};

class CTVTestApp {
public:
    explicit CTVTestApp(PluginParam *pParam) : m_pParam(pParam) {}
    virtual ~CTVTestApp() {}

    HWND GetAppWindow() const { return m_pParam->hwndApp; }
    LRESULT RegisterCommand(const CommandInfo *pInfo, int NumCommands) {
        return Send(MESSAGE_REGISTERCOMMAND, reinterpret_cast<LPARAM>(pInfo), NumCommands);
    }
    LRESULT SetEventCallback(EventCallbackFunc Callback, void *pClientData) {
        return Send(MESSAGE_SETEVENTCALLBACK, reinterpret_cast<LPARAM>(Callback),
                    reinterpret_cast<LPARAM>(pClientData));
    }

private:
    LRESULT Send(UINT Message, LPARAM lParam1, LPARAM lParam2) {
        return m_pParam->Callback(m_pParam, Message, lParam1, lParam2);
    }

    PluginParam *m_pParam;
};

class CTVTestPlugin {
public:
    CTVTestPlugin() : m_pParam(nullptr) {}
    virtual ~CTVTestPlugin() {}
    virtual DWORD GetVersion() { return PLUGIN_VERSION; }
    virtual bool GetPluginInfo(PluginInfo *pInfo) = 0;
    virtual bool Initialize() { return true; }
    virtual bool Finalize() { return true; }

    PluginParam *m_pParam;
    std::unique_ptr<CTVTestApp> m_pApp;

private:
    CTVTestPlugin(const CTVTestPlugin &);
    CTVTestPlugin &operator=(const CTVTestPlugin &);
};

}  // namespace TVTest
