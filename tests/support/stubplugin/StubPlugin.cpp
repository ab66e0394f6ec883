// Log lines: "version", "info", "initialize", "event <n> <param>",
// "finalize window=<0|1>" (whether the window it made on enable still
// existed), "detach".
#include "StubPlugin.h"

#include <cstdio>

#include "plugin/TVTestPlugin.h"

namespace {

// Until StubConfigure replaces these, initialising succeeds, enabling is answered 1 and nothing is
// logged.
stub_plugin::Behaviour g_Behaviour = {TRUE, 1, nullptr};
TVTest::PluginParam *g_pParam = nullptr;
HWND g_hwndOwned = nullptr;

void Log(const char *line) {
    if (g_Behaviour.Log != nullptr) g_Behaviour.Log(line);
}

// Commands are answered 1 and events other than enabling 0; only the first parameter is logged,
// widened so that a 64-bit value prints whole.
LRESULT WINAPI OnEvent(UINT event, LPARAM lParam1, LPARAM, void *) {
    char line[64];
    snprintf(line, sizeof(line), "event %u %lld", event, static_cast<long long>(lParam1));
    Log(line);
    if (event != TVTest::EVENT_PLUGINENABLE) return event == TVTest::EVENT_COMMAND ? 1 : 0;
    // Disabling is accepted whatever EnableResult says, and the window stays.
    if (lParam1 == 0) return 1;
    // A refused enable makes no window, and a repeated one keeps the first. Being owned by
    // hwndApp, the window is destroyed along with it, which leaves g_hwndOwned non-null but stale.
    if (g_Behaviour.EnableResult != 0 && g_hwndOwned == nullptr)
        g_hwndOwned = ::CreateWindowExW(0, L"STATIC", L"stub", WS_POPUP, 0, 0, 10, 10,
                                        g_pParam->hwndApp, nullptr, nullptr, nullptr);
    return g_Behaviour.EnableResult;
}

}  // namespace

extern "C" void WINAPI StubConfigure(const stub_plugin::Behaviour *pBehaviour) {
    // Copied, so the caller's struct may be a local; the Log function must stay callable until the
    // DLL detaches.
    g_Behaviour = *pBehaviour;
}

extern "C" DWORD WINAPI TVTGetVersion() {
    Log("version");
    return TVTest::PLUGIN_VERSION;
}

extern "C" BOOL WINAPI TVTGetPluginInfo(TVTest::PluginInfo *pInfo) {
    Log("info");
    pInfo->Type = 0;
    pInfo->Flags = 0;
    pInfo->pszPluginName = L"Stub";
    pInfo->pszCopyright = L"tests";
    pInfo->pszDescription = L"stub";
    return TRUE;
}

extern "C" BOOL WINAPI TVTInitialize(TVTest::PluginParam *pParam) {
    Log("initialize");
    g_pParam = pParam;
    const TVTest::CommandInfo command = {1, L"Stub", L"stub command"};
    // Both registrations happen even when InitializeResult then refuses the start.
    pParam->Callback(pParam, TVTest::MESSAGE_REGISTERCOMMAND, reinterpret_cast<LPARAM>(&command),
                     1);
    pParam->Callback(pParam, TVTest::MESSAGE_SETEVENTCALLBACK, reinterpret_cast<LPARAM>(OnEvent),
                     0);
    return g_Behaviour.InitializeResult;
}

extern "C" BOOL WINAPI TVTFinalize() {
    // IsWindow tells a live window from a stale handle, which a null test alone would report as
    // window=1.
    Log(g_hwndOwned != nullptr && ::IsWindow(g_hwndOwned) ? "finalize window=1"
                                                          : "finalize window=0");
    if (g_hwndOwned != nullptr && ::IsWindow(g_hwndOwned)) ::DestroyWindow(g_hwndOwned);
    g_hwndOwned = nullptr;
    return TRUE;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Runs under the loader lock, so the Log function must not load libraries or wait on other
    // threads.
    if (reason == DLL_PROCESS_DETACH) Log("detach");
    return TRUE;
}
