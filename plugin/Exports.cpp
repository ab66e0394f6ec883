// DLL entry point and the four exports the host calls.
#include <windows.h>

#include <memory>
#include <new>

#include "plugin/Globals.h"
#include "plugin/TavrelChapter.h"
#include "win/Boundary.h"

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_hInstance = hInstance;
        g_pPlugin.reset(new (std::nothrow) CTavrelChapter);
        return g_pPlugin != nullptr ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        // The process is ending (reserved is not null): its other threads are
        // gone and the loader lock is held, so destroying windows or removing
        // hooks here may hang or crash. The object is let go unrun (the
        // module's static destructors, which follow, would delete it too);
        // the system takes back all it holds.
        if (reserved != nullptr) {
            g_pPlugin.release();
            return TRUE;
        }
        // FreeLibrary without TVTFinalize: everything goes, dialogs and hooks
        // as well, before the module's code is unmapped. No worker thread is
        // waited for under the loader lock here: a running worker holds a
        // reference on this module, so the module cannot be detached while
        // one runs, and the host (which finalises before it frees a plug-in
        // it has initialised) ends it in TVTFinalize.
        g_pPlugin.reset();
        return TRUE;
    }
    return TRUE;
}

extern "C" DWORD WINAPI TVTGetVersion() {
    if (g_pPlugin == nullptr) return TVTest::PLUGIN_VERSION;
    return CallGuarded<DWORD>(TVTest::PLUGIN_VERSION, [] { return g_pPlugin->GetVersion(); });
}

extern "C" BOOL WINAPI TVTGetPluginInfo(TVTest::PluginInfo *pInfo) {
    if (g_pPlugin == nullptr || pInfo == nullptr) return FALSE;
    return CallGuarded(FALSE, [&] { return g_pPlugin->GetPluginInfo(pInfo) ? TRUE : FALSE; });
}

extern "C" BOOL WINAPI TVTInitialize(TVTest::PluginParam *pParam) {
    if (g_pPlugin == nullptr) return FALSE;
    return CallGuarded(FALSE, [&] {
        std::unique_ptr<TVTest::CTVTestApp> pApp(new TVTest::CTVTestApp(pParam));
        g_pPlugin->m_pParam = pParam;
        g_pPlugin->m_pApp = std::move(pApp);
        return g_pPlugin->Initialize() ? TRUE : FALSE;
    });
}

extern "C" BOOL WINAPI TVTFinalize() {
    if (g_pPlugin == nullptr) return FALSE;
    const BOOL result = CallGuarded(FALSE, [] { return g_pPlugin->Finalize() ? TRUE : FALSE; });
    g_pPlugin.reset();
    return result;
}
