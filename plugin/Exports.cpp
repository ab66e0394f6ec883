// DLL entry point and the four exports the host calls.
#include <windows.h>

#include <memory>
#include <new>

#include "plugin/Globals.h"
#include "plugin/TavrelChapter.h"
#include "win/Boundary.h"

// Nothing of the plug-in is made here: the host may load the same image
// again without a second attach (a thread of ours still held it when the
// host freed it), and such a load must start as well as the first.
BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_hInstance = hInstance;
        return TRUE;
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
        // as well, before the module's code is unmapped. When a worker's read
        // or a modal loop outlasted the host's reference, a thread of ours
        // gives back the last one, and the host's thread, which owns the
        // windows and the hook, is asked to drop the plug-in.
        if (g_pPlugin == nullptr) return TRUE;
        if (g_pPlugin->OnHostThread())
            g_pPlugin.reset();
        else if (!g_pPlugin->DropOnHostThread())
            g_pPlugin.release();
        return TRUE;
    }
    return TRUE;
}

extern "C" DWORD WINAPI TVTGetVersion() { return TVTest::PLUGIN_VERSION; }

extern "C" BOOL WINAPI TVTGetPluginInfo(TVTest::PluginInfo *pInfo) {
    if (pInfo == nullptr) return FALSE;
    CTavrelChapter::Describe(*pInfo);
    return TRUE;
}

// A plug-in object left by a host that freed the DLL without TVTFinalize
// (and loaded it again while a thread of ours held it) is finalised first.
extern "C" BOOL WINAPI TVTInitialize(TVTest::PluginParam *pParam) {
    return CallGuarded(FALSE, [&] {
        if (g_pPlugin != nullptr) {
            g_pPlugin->Finalize();
            g_pPlugin.reset();
        }
        std::unique_ptr<CTavrelChapter> plugin(new CTavrelChapter);
        plugin->m_pApp.reset(new TVTest::CTVTestApp(pParam));
        plugin->m_pParam = pParam;
        if (!plugin->Initialize()) return FALSE;
        g_pPlugin = std::move(plugin);
        return TRUE;
    });
}

extern "C" BOOL WINAPI TVTFinalize() {
    if (g_pPlugin == nullptr) return FALSE;
    const BOOL result = CallGuarded(FALSE, [] { return g_pPlugin->Finalize() ? TRUE : FALSE; });
    g_pPlugin.reset();
    return result;
}
