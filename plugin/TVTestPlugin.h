// The host's plug-in interface, as far as this plug-in uses it: the records
// that cross the boundary, the message and event numbers, and the two classes
// that frame a plug-in object. Every function on the boundary, in either
// direction, is WINAPI (x64 has that one convention only). The 32-bit host
// loads 32-bit plug-ins and the 64-bit host 64-bit ones: pointers, handles
// and message parameters are pointer-sized, the version and the message and
// event numbers 32 bits wide on both. The layouts are asserted below for
// both builds.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

namespace TVTest {

enum { PLUGIN_VERSION = 11 };

// Information record flags.
enum { PLUGIN_FLAG_HASSETTINGS = 0x00000001 };

// Information record: two 32-bit fields and three string pointers, in this
// order, naturally aligned.
struct PluginInfo {
    DWORD Type;
    DWORD Flags;
    LPCWSTR pszPluginName;
    LPCWSTR pszCopyright;
    LPCWSTR pszDescription;
};

// Command record: a 32-bit identifier and two string pointers, in this order,
// naturally aligned (padding after ID on x64). pszText is the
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

// Host parameter block: the message function, the host's main window and
// two client fields, each pointer-sized. The plug-in reads the first two
// only.
struct PluginParam {
    MessageCallbackFunc Callback;
    HWND hwndApp;
    void *ClientData[2];
};

// The byte counts of the 32-bit and the 64-bit boundary.
constexpr std::size_t ByArch(std::size_t x86, std::size_t x64) {
    return sizeof(void *) == 8 ? x64 : x86;
}
static_assert(sizeof(void *) == 4 || sizeof(void *) == 8, "a 32-bit or a 64-bit build");
static_assert(sizeof(PluginInfo) == ByArch(20, 32), "PluginInfo size");
static_assert(offsetof(PluginInfo, Flags) == 4, "PluginInfo::Flags");
static_assert(offsetof(PluginInfo, pszPluginName) == 8, "PluginInfo::pszPluginName");
static_assert(offsetof(PluginInfo, pszCopyright) == ByArch(12, 16), "PluginInfo::pszCopyright");
static_assert(offsetof(PluginInfo, pszDescription) == ByArch(16, 24), "PluginInfo::pszDescription");
static_assert(sizeof(CommandInfo) == ByArch(12, 24), "CommandInfo size");
static_assert(offsetof(CommandInfo, pszText) == ByArch(4, 8), "CommandInfo::pszText");
static_assert(offsetof(CommandInfo, pszName) == ByArch(8, 16), "CommandInfo::pszName");
static_assert(sizeof(PluginParam) == ByArch(16, 32), "PluginParam size");
static_assert(offsetof(PluginParam, hwndApp) == ByArch(4, 8), "PluginParam::hwndApp");
static_assert(sizeof(LPARAM) == sizeof(void *) && sizeof(LRESULT) == sizeof(void *),
              "message parameters and results are pointer-sized");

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
