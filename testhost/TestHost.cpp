#include "testhost/TestHost.h"

#include <shlwapi.h>

#include <algorithm>

namespace {

const WCHAR kMainClass[] = L"TavrelTestHostMain";

struct OwnedSearch {
    HWND Owner;
    std::vector<HWND> *pFound;
};

// GW_OWNER gives the direct owner, so a window owned by another dialog is not collected. TRUE
// keeps going to collect all matches.
BOOL CALLBACK CollectOwned(HWND hwnd, LPARAM lParam) {
    OwnedSearch *pSearch = reinterpret_cast<OwnedSearch *>(lParam);
    if (::GetWindow(hwnd, GW_OWNER) == pSearch->Owner) pSearch->pFound->push_back(hwnd);
    return TRUE;
}

// The range takes in WM_CHAR and the WM_SYSKEY messages as well as plain presses and releases.
bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

// The host's version check: major (bits 24-31) and minor (bits 12-23) only.
bool IsAcceptedVersion(DWORD version) { return (version >> 12) == 0; }

}  // namespace

const char *HostEndName(HostEnd how) {
    switch (how) {
    case HostEnd::kFinalizeAndFree:
        return "finalize and free";
    case HostEnd::kFinalize:
        return "finalize";
    case HostEnd::kFree:
        return "free without finalize";
    case HostEnd::kShutDown:
        return "shut down";
    }
    return "?";
}

// Delegating first gives the members their values before CreateWindowExW, which calls MainWndProc
// with this host before it returns.
CTestHost::CTestHost() : CTestHost(static_cast<HWND>(nullptr)) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kMainClass;
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    ::RegisterClassW(&wc);  // fails harmlessly when registered already
    m_hwndMain = ::CreateWindowExW(0, kMainClass, L"Test host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                                   nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    // The delegated constructor stored null here, so the new handle has to be copied in.
    m_Block.Param.hwndApp = m_hwndMain;
    m_fOwnsMain = true;
}

CTestHost::CTestHost(HWND mainWindow)
    : m_Block(),
      m_hwndMain(mainWindow),
      m_fOwnsMain(false),
      m_hModule(nullptr),
      m_fInitializing(false),
      m_fInitialized(false),
      m_fEnabled(false),
      m_EventCallback(nullptr),
      m_pEventClient(nullptr),
      m_pGetVersion(nullptr),
      m_pGetPluginInfo(nullptr),
      m_pInitialize(nullptr),
      m_pFinalize(nullptr),
      m_PluginFlags(0) {
    m_Block.Param.Callback = MessageCallback;
    m_Block.Param.hwndApp = m_hwndMain;
    m_Block.pHost = this;
}

CTestHost::~CTestHost() {
    // Unloading first clears m_fInitialized, so the WM_DESTROY that follows does not run
    // TVTFinalize. Call ShutDown beforehand when the plug-in is to be finalised.
    Unload();
    if (m_fOwnsMain && m_hwndMain != nullptr) ::DestroyWindow(m_hwndMain);
}

LRESULT CALLBACK CTestHost::MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const CREATESTRUCTW *pCreate = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
    }
    // Null for messages that arrive before WM_NCCREATE.
    CTestHost *pHost = reinterpret_cast<CTestHost *>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (pHost != nullptr && msg == WM_DESTROY) {
        pHost->OnMainWindowDestroyed();
        // Cleared after the plug-in is finalised, so MainWindow still answers during TVTFinalize,
        // and neither ShutDown nor the destructor destroys the window again.
        pHost->m_hwndMain = nullptr;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Returns the full path of the DLL, trying the program's folder and then its parent, or an empty
// string when neither has it.
std::wstring CTestHost::FindBuiltPlugin() {
    WCHAR folder[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, folder, MAX_PATH);
    ::PathRemoveFileSpecW(folder);
    for (int up = 0; up < 2; ++up) {
        WCHAR candidate[MAX_PATH];
        ::lstrcpyW(candidate, folder);
        ::PathAppendW(candidate, L"Tavrel_Chapter.tvtp");
        if (::PathFileExistsW(candidate)) return candidate;
        ::PathRemoveFileSpecW(folder);
    }
    return std::wstring();
}

bool CTestHost::Load(const std::wstring &sourceDll, const std::wstring &folder) {
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // The result of creating the folder is ignored because it may exist already; if it is really
    // missing, the copy below fails.
    const std::wstring target = folder + L"\\" + ::PathFindFileNameW(sourceDll.c_str());
    if (!::CopyFileW(sourceDll.c_str(), target.c_str(), FALSE)) return false;
    return LoadInPlace(target);
}

// Whatever was loaded before is freed first, without TVTFinalize. The path is kept even after a
// later unload, and RecordCommands takes the file name from it.
bool CTestHost::LoadInPlace(const std::wstring &dllPath) {
    Unload();
    m_hModule = ::LoadLibraryW(dllPath.c_str());
    if (m_hModule == nullptr) return false;
    m_PluginPath = dllPath;
    if (!Bind()) {
        Unload();
        return false;
    }
    return true;
}

bool CTestHost::Bind() {
    m_pGetVersion = reinterpret_cast<GetVersionFunc>(
        reinterpret_cast<void *>(::GetProcAddress(m_hModule, "TVTGetVersion")));
    m_pGetPluginInfo = reinterpret_cast<GetPluginInfoFunc>(
        reinterpret_cast<void *>(::GetProcAddress(m_hModule, "TVTGetPluginInfo")));
    m_pInitialize = reinterpret_cast<InitializeFunc>(
        reinterpret_cast<void *>(::GetProcAddress(m_hModule, "TVTInitialize")));
    m_pFinalize = reinterpret_cast<FinalizeFunc>(
        reinterpret_cast<void *>(::GetProcAddress(m_hModule, "TVTFinalize")));
    // One missing export is enough to refuse the DLL; LoadInPlace then unloads it.
    return m_pGetVersion && m_pGetPluginInfo && m_pInitialize && m_pFinalize;
}

bool CTestHost::Start() {
    // IsLoaded must be asked too, since GetVersion answers 0 without a DLL and 0 would pass. For
    // example, 0x00000123 shifts to 0 and is accepted, while 0x00001000 shifts to 1 and is
    // refused.
    if (!IsLoaded() || !IsAcceptedVersion(GetVersion())) return false;
    TVTest::PluginInfo info = {};
    // Must come before Initialize: it stores the plug-in name that RecordCommands puts into the
    // shown names, and the flags that ShowSettings tests.
    if (!GetPluginInfo(&info) || info.pszPluginName == nullptr || info.pszPluginName[0] == L'\0')
        return false;
    return Initialize() != FALSE;
}

DWORD CTestHost::GetVersion() { return m_pGetVersion ? m_pGetVersion() : 0; }

BOOL CTestHost::GetPluginInfo(TVTest::PluginInfo *pInfo) {
    if (!m_pGetPluginInfo) return FALSE;
    const BOOL result = m_pGetPluginInfo(pInfo);
    if (result && pInfo != nullptr && pInfo->pszPluginName != nullptr)
        m_PluginName = pInfo->pszPluginName;
    if (result && pInfo != nullptr) m_PluginFlags = pInfo->Flags;
    return result;
}

// The flags survive Unload, but the event handler does not, so the answer after unloading is still
// 0.
LRESULT CTestHost::ShowSettings(HWND owner) {
    if (!(m_PluginFlags & TVTest::PLUGIN_FLAG_HASSETTINGS)) return FALSE;
    return SendEvent(TVTest::EVENT_PLUGINSETTINGS, reinterpret_cast<LPARAM>(owner));
}

BOOL CTestHost::Initialize() {
    if (!m_pInitialize) return FALSE;
    m_Commands.clear();
    // Set only while TVTInitialize runs; RecordCommands binds commands by it.
    m_fInitializing = true;
    const BOOL result = m_pInitialize(&m_Block.Param);
    m_fInitializing = false;
    if (!result) {
        m_Commands.clear();
        // Also drops an event handler that the plug-in installed before it refused.
        Unload();
        return FALSE;
    }
    m_fInitialized = true;
    return result;
}

// Leaves the DLL loaded. The handler stays installed while TVTFinalize runs, unlike in
// OnMainWindowDestroyed, and clearing m_fInitialized keeps that method from finalising a second
// time.
BOOL CTestHost::Finalize() {
    if (!m_pFinalize) return FALSE;
    const BOOL result = m_pFinalize();
    m_EventCallback = nullptr;
    m_pEventClient = nullptr;
    m_fInitialized = false;
    m_fEnabled = false;
    return result;
}

// May be called repeatedly or with nothing loaded. The exports and the handler point into the
// freed DLL, so they must go with it; recorded messages and commands stay readable.
void CTestHost::Unload() {
    if (m_hModule != nullptr) ::FreeLibrary(m_hModule);
    m_hModule = nullptr;
    m_pGetVersion = nullptr;
    m_pGetPluginInfo = nullptr;
    m_pInitialize = nullptr;
    m_pFinalize = nullptr;
    m_EventCallback = nullptr;
    m_pEventClient = nullptr;
    m_fInitialized = false;
    m_fEnabled = false;
}

void CTestHost::End(HostEnd how) {
    switch (how) {
    case HostEnd::kFinalizeAndFree:
        if (m_fInitialized) Finalize();
        Unload();
        return;
    case HostEnd::kFinalize:
        if (m_fInitialized) Finalize();
        return;
    case HostEnd::kFree:
        Unload();
        return;
    case HostEnd::kShutDown:
        ShutDown();
        return;
    }
}

void CTestHost::ShutDown() {
    if (m_fOwnsMain && m_hwndMain != nullptr)
        ::DestroyWindow(m_hwndMain);  // its WM_DESTROY finalises
    else
        OnMainWindowDestroyed();
}

void CTestHost::OnMainWindowDestroyed() {
    // With the handler cleared before TVTFinalize, SendEvent answers 0 while the plug-in
    // finalises.
    m_EventCallback = nullptr;
    m_pEventClient = nullptr;
    if (m_fInitialized && m_pFinalize) m_pFinalize();
    Unload();
}

LRESULT CTestHost::SendEvent(UINT event, LPARAM param1, LPARAM param2) {
    // A missing handler looks like a refusal, so Enable then keeps the old state.
    if (m_EventCallback == nullptr) return 0;
    return m_EventCallback(event, param1, param2, m_pEventClient);
}

LRESULT CTestHost::Enable(bool enable) {
    const LRESULT result = SendEvent(TVTest::EVENT_PLUGINENABLE, enable ? 1 : 0);
    if (result != 0) m_fEnabled = enable;
    return result;
}

bool CTestHost::IsShortcut(const MSG &msg) const {
    if (!m_Shortcuts || !IsKeyMessage(msg.message)) return false;
    if (msg.hwnd != nullptr) {
        // The window gets a copy, so its answer cannot alter the message that is dispatched later.
        MSG copy = msg;
        const LRESULT code =
            ::SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&copy));
        if (code & (DLGC_WANTCHARS | DLGC_WANTARROWS)) return false;
    }
    return m_Shortcuts(msg);
}

bool CTestHost::IsOwnDialogMessage(MSG &msg) const {
    if (msg.hwnd == nullptr) return false;
    // GA_ROOT follows parents, not owners: a control leads to its dialog, but a dialog owned by
    // the main window is its own root.
    const HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
    for (HWND own : m_OwnDialogs)
        if (own == root && ::IsDialogMessageW(own, &msg)) return true;
    return false;
}

void CTestHost::RemoveOwnDialog(HWND hwnd) {
    m_OwnDialogs.erase(std::remove(m_OwnDialogs.begin(), m_OwnDialogs.end(), hwnd),
                       m_OwnDialogs.end());
}

void CTestHost::ProcessMessage(MSG &msg) {
    // A message that either one takes is finished. IsDialogMessageW has already translated and
    // dispatched it, so going on would deliver it twice.
    if (IsShortcut(msg) || IsOwnDialogMessage(msg)) return;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

void CTestHost::PumpMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Posted again so that an outer loop, such as RunMessageLoop, still sees the quit and its
        // exit code.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        ProcessMessage(msg);
    }
}

int CTestHost::RunMessageLoop() {
    MSG msg;
    BOOL got;
    while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) != 0) {
        // GetMessageW answers -1 on an error and leaves no message to process.
        if (got == -1) return 1;
        ProcessMessage(msg);
    }
    return static_cast<int>(msg.wParam);
}

std::vector<HWND> CTestHost::OwnedWindows() const {
    std::vector<HWND> found;
    // Without this check a null owner would match every unowned window of the thread.
    if (m_hwndMain == nullptr) return found;
    OwnedSearch search = {m_hwndMain, &found};
    ::EnumThreadWindows(::GetCurrentThreadId(), CollectOwned, reinterpret_cast<LPARAM>(&search));
    return found;
}

void CTestHost::RecordCommands(const TVTest::CommandInfo *pCommands, LPARAM count,
                               HostMessage &record) {
    const std::wstring file = ::PathFindFileNameW(m_PluginPath.c_str());
    for (LPARAM i = 0; i < count; ++i) {
        // A null text becomes an empty one, since a wstring must not be built from null.
        const std::wstring text = pCommands[i].pszText ? pCommands[i].pszText : L"";
        const std::wstring name = pCommands[i].pszName ? pCommands[i].pszName : L"";
        record.CommandIds.push_back(pCommands[i].ID);
        record.CommandTexts.push_back(text);
        record.CommandNames.push_back(name);
        // Keys are bound once, after loading: later registrations do not count.
        if (m_fInitializing)
            m_Commands.push_back(
                {pCommands[i].ID, file + L":" + text, m_PluginName + L" : " + name});
    }
}

LRESULT WINAPI CTestHost::MessageCallback(TVTest::PluginParam *pParam, UINT Message, LPARAM lParam1,
                                          LPARAM lParam2) {
    // The cast holds because Param is the first member of Block, so the plug-in must pass back the
    // very pointer it was given, not a copy of the structure.
    CTestHost *pHost = reinterpret_cast<Block *>(pParam)->pHost;
    HostMessage record;
    record.Message = Message;
    record.Param1 = lParam1;
    record.Param2 = lParam2;
    if (Message == TVTest::MESSAGE_REGISTERCOMMAND && lParam1 != 0)
        pHost->RecordCommands(reinterpret_cast<const TVTest::CommandInfo *>(lParam1), lParam2,
                              record);
    // A null function removes the handler, and HasEventHandler then answers false.
    if (Message == TVTest::MESSAGE_SETEVENTCALLBACK) {
        pHost->m_EventCallback = reinterpret_cast<TVTest::EventCallbackFunc>(lParam1);
        pHost->m_pEventClient = reinterpret_cast<void *>(lParam2);
    }
    pHost->m_Messages.push_back(record);
    return TRUE;
}
