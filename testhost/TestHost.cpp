#include "testhost/TestHost.h"

#include <shlwapi.h>

namespace {

const WCHAR kMainClass[] = L"TavrelTestHostMain";

void RegisterMainClass() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kMainClass;
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    ::RegisterClassW(&wc);  // fails harmlessly when registered already
}

struct OwnedSearch {
    HWND Owner;
    std::vector<HWND> *pFound;
};

BOOL CALLBACK CollectOwned(HWND hwnd, LPARAM lParam) {
    OwnedSearch *pSearch = reinterpret_cast<OwnedSearch *>(lParam);
    if (::GetWindow(hwnd, GW_OWNER) == pSearch->Owner) pSearch->pFound->push_back(hwnd);
    return TRUE;
}

}  // namespace

namespace {

HWND CreateMainWindow() {
    RegisterMainClass();
    return ::CreateWindowExW(0, kMainClass, L"Test host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                             nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

CTestHost::CTestHost() : CTestHost(CreateMainWindow()) { m_fOwnsMain = true; }

CTestHost::CTestHost(HWND mainWindow)
    : m_Block(),
      m_hwndMain(mainWindow),
      m_fOwnsMain(false),
      m_hModule(nullptr),
      m_EventCallback(nullptr),
      m_pEventClient(nullptr),
      m_pGetVersion(nullptr),
      m_pGetPluginInfo(nullptr),
      m_pInitialize(nullptr),
      m_pFinalize(nullptr) {
    m_Block.Param.Callback = MessageCallback;
    m_Block.Param.hwndApp = m_hwndMain;
    m_Block.pHost = this;
}

CTestHost::~CTestHost() {
    Unload();
    if (m_fOwnsMain && m_hwndMain != nullptr) ::DestroyWindow(m_hwndMain);
}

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
    const std::wstring target = folder + L"\\" + ::PathFindFileNameW(sourceDll.c_str());
    if (!::CopyFileW(sourceDll.c_str(), target.c_str(), FALSE)) return false;
    return LoadInPlace(target);
}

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
    return m_pGetVersion && m_pGetPluginInfo && m_pInitialize && m_pFinalize;
}

DWORD CTestHost::GetVersion() { return m_pGetVersion ? m_pGetVersion() : 0; }

BOOL CTestHost::GetPluginInfo(TVTest::PluginInfo *pInfo) {
    return m_pGetPluginInfo ? m_pGetPluginInfo(pInfo) : FALSE;
}

BOOL CTestHost::Initialize() { return m_pInitialize ? m_pInitialize(&m_Block.Param) : FALSE; }

BOOL CTestHost::Finalize() {
    if (!m_pFinalize) return FALSE;
    const BOOL result = m_pFinalize();
    m_EventCallback = nullptr;
    m_pEventClient = nullptr;
    return result;
}

void CTestHost::Unload() {
    if (m_hModule != nullptr) ::FreeLibrary(m_hModule);
    m_hModule = nullptr;
    m_pGetVersion = nullptr;
    m_pGetPluginInfo = nullptr;
    m_pInitialize = nullptr;
    m_pFinalize = nullptr;
    m_EventCallback = nullptr;
    m_pEventClient = nullptr;
}

LRESULT CTestHost::SendEvent(UINT event, LPARAM param1, LPARAM param2) {
    if (m_EventCallback == nullptr) return 0;
    return m_EventCallback(event, param1, param2, m_pEventClient);
}

std::vector<HWND> CTestHost::OwnedWindows() const {
    std::vector<HWND> found;
    OwnedSearch search = {m_hwndMain, &found};
    ::EnumThreadWindows(::GetCurrentThreadId(), CollectOwned, reinterpret_cast<LPARAM>(&search));
    return found;
}

LRESULT WINAPI CTestHost::MessageCallback(TVTest::PluginParam *pParam, UINT Message,
                                          LPARAM lParam1, LPARAM lParam2) {
    CTestHost *pHost = reinterpret_cast<Block *>(pParam)->pHost;
    HostMessage record;
    record.Message = Message;
    record.Param1 = lParam1;
    record.Param2 = lParam2;
    if (Message == TVTest::MESSAGE_REGISTERCOMMAND && lParam1 != 0) {
        const TVTest::CommandInfo *pCommands = reinterpret_cast<const TVTest::CommandInfo *>(lParam1);
        for (LPARAM i = 0; i < lParam2; ++i) {
            record.CommandIds.push_back(pCommands[i].ID);
            record.CommandNames.push_back(pCommands[i].pszName ? pCommands[i].pszName : L"");
            record.CommandTexts.push_back(pCommands[i].pszText ? pCommands[i].pszText : L"");
        }
    }
    if (Message == TVTest::MESSAGE_SETEVENTCALLBACK) {
        pHost->m_EventCallback = reinterpret_cast<TVTest::EventCallbackFunc>(lParam1);
        pHost->m_pEventClient = reinterpret_cast<void *>(lParam2);
    }
    pHost->m_Messages.push_back(record);
    return TRUE;
}
