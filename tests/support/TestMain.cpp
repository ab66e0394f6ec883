#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "plugin/Globals.h"

// Wine 8.0 (32-bit) kills a process that exits while one of its threads is
// still starting: the ending thread's SIGQUIT handler runs before Wine has
// saved the thread's %gs, faults, faults again in the SIGSEGV handler, and the
// kernel ends the process with SIGSEGV after every test has passed. A plain
// CreateThread followed by a return from main shows it.
//
// GoogleTest on Windows starts such a thread behind our backs: the first time
// a thread touches one of its thread-locals (SCOPED_TRACE, a failed
// assertion) it starts a watcher thread for it, and a short test can end the
// process while that watcher is still starting. So main starts the main
// thread's watcher itself, before any test, and waits until the watcher has
// really run: a TLS callback sees a thread's DLL_THREAD_ATTACH only after
// Wine has finished starting the thread.
//
// Our own threads (the stand-in driver's server and mutex holders, the soak's
// watchdog and fault threads) are all joined before the object that started
// them is gone, so none is starting or running at exit.
namespace {

HANDLE g_hThreadAttached = nullptr;

void NTAPI OnTlsEvent(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH && g_hThreadAttached != nullptr) ::SetEvent(g_hThreadAttached);
}

void StartGoogleTestWatcher() {
    g_hThreadAttached = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    { SCOPED_TRACE("start GoogleTest's thread watcher"); }
    if (g_hThreadAttached == nullptr) return;
    // Bounded: on Windows, or a Wine that does not call the callback, the
    // test run only loses these seconds.
    ::WaitForSingleObject(g_hThreadAttached, 10000);
    const HANDLE hEvent = g_hThreadAttached;
    g_hThreadAttached = nullptr;
    ::CloseHandle(hEvent);
}

}  // namespace

// The loader calls every pointer between the C runtime's .CRT$XLA and
// .CRT$XLZ markers. Visual Studio's linker keeps the callback only when the
// image has a TLS directory (_tls_used) and the pointer itself is referenced.
#ifdef _MSC_VER
#ifdef _M_IX86
#pragma comment(linker, "/INCLUDE:__tls_used")
#pragma comment(linker, "/INCLUDE:_tavrel_tls_callback")
#else
#pragma comment(linker, "/INCLUDE:_tls_used")
#pragma comment(linker, "/INCLUDE:tavrel_tls_callback")
#endif
#pragma section(".CRT$XLB", read)
extern "C" __declspec(allocate(".CRT$XLB")) const PIMAGE_TLS_CALLBACK tavrel_tls_callback =
    OnTlsEvent;
#else
extern "C" __attribute__((section(".CRT$XLB"), used))
const PIMAGE_TLS_CALLBACK tavrel_tls_callback = OnTlsEvent;
#endif

int main(int argc, char **argv) {
    // Code linked into a test program finds its resources and its "Chapter"
    // folder through the program itself.
    g_hInstance = ::GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
    ::testing::InitGoogleTest(&argc, argv);
    StartGoogleTestWatcher();
    return RUN_ALL_TESTS();
}
