#include "plugin/TavrelChapter.h"

#include <shlwapi.h>

#include <utility>

#include "dialogs/SettingsDlg.h"
#include "plugin/Globals.h"
#include "win/Boundary.h"

CTavrelChapter::CTavrelChapter()
    : m_fEnabled(false),
      m_HostThread(0),
      m_pAlive(std::make_shared<int>(0)),
      m_Commands(m_EditDlg, m_SelectDlg),
      m_EditDlg(&m_Commands),
      m_SelectDlg(&m_Commands) {
    m_Commands.SetWorker(&m_Worker);
    m_Commands.SetPickupNotice(&m_Notice);
    m_Notice.SetModule(g_hInstance);
}

// A dialog's menu that is still open finds no window, and so no owner, when
// it returns.
CTavrelChapter::~CTavrelChapter() { StopBackground(); }

void CTavrelChapter::Describe(TVTest::PluginInfo &info) {
    info.Type = 0;
    // The plug-in has settings: the host offers them and raises event 1.
    info.Flags = TVTest::PLUGIN_FLAG_HASSETTINGS;
    info.pszPluginName = L"Tavrel_Chapter";
    info.pszCopyright = L"Tavrel_Chapter project";
    // What it does for the recording played, as the readme's first lines say.
    info.pszDescription =
        L"Tavrel ドライバーで再生している録画ファイルにチャプターを付け、"
        L"チャプターからチャプターへ移動できるようにします";
}

bool CTavrelChapter::GetPluginInfo(TVTest::PluginInfo *pInfo) {
    Describe(*pInfo);
    return true;
}

bool CTavrelChapter::Initialize() {
    m_HostThread = ::GetCurrentThreadId();
    const std::wstring folder = ChapterFolderOf(g_hInstance);
    if (!folder.empty() && !::PathFileExistsW(folder.c_str()))
        ::CreateDirectoryW(folder.c_str(), nullptr);
    m_Commands.SetChapterFolder(folder);
    m_Commands.SetHostWindow(m_pApp->GetAppWindow());
    m_SettingsFile = SettingsFileOf(g_hInstance);
    m_Notice.SetOwner(m_pApp->GetAppWindow());
    // Without it nothing is read in the background and nothing watched.
    m_Window.Create(g_hInstance, this);

    for (size_t i = 0; i < CChapterCommands::kCommandCount; ++i) {
        const CCommandRow &row = CChapterCommands::kCommands[i];
        const TVTest::CommandInfo command = {row.m_Id, row.m_pszName, row.m_pszText};
        m_pApp->RegisterCommand(&command, 1);
    }
    m_pApp->SetEventCallback(EventCallback, this);
    return true;
}

bool CTavrelChapter::Finalize() {
    m_pAlive.reset();
    StopBackground();
    m_Notice.Close();
    m_Commands.Close();
    m_Keyboard.Remove();
    m_EditDlg.DestroyWindow();
    m_SelectDlg.DestroyWindow();
    m_Window.Destroy();
    m_fEnabled = false;
    return true;
}

bool CTavrelChapter::OnHostThread() const { return ::GetCurrentThreadId() == m_HostThread; }

bool CTavrelChapter::DropOnHostThread() {
    const HWND hwnd = m_Window.Handle();
    if (hwnd == nullptr) return false;
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(hwnd, CPluginWindow::kDropMessage, 0, 0, SMTO_NORMAL, kDropWaitMs,
                          &answer);
    return g_pPlugin == nullptr;
}

void CTavrelChapter::OnDrop() {
    if (g_pPlugin.get() == this) g_pPlugin.reset();
}

LRESULT WINAPI CTavrelChapter::EventCallback(UINT Event, LPARAM lParam1, LPARAM /*lParam2*/,
                                             void *pClientData) {
    const LRESULT handled = (Event == TVTest::EVENT_PLUGINENABLE ||
                             Event == TVTest::EVENT_DRIVERCHANGE || Event == TVTest::EVENT_COMMAND)
                                ? 1
                                : 0;
    // Settings that fail to show were not confirmed: FALSE, as for cancel.
    // An enable that fails leaves the plug-in disabled; 0 tells the host so,
    // and the host then keeps it disabled too.
    const bool enabling = Event == TVTest::EVENT_PLUGINENABLE && lParam1 != 0;
    const LRESULT failed = enabling ? 0 : handled;
    CTavrelChapter *pThis = static_cast<CTavrelChapter *>(pClientData);
    if (pThis == nullptr) return failed;
    return CallGuarded(failed, [&] { return pThis->OnEvent(Event, lParam1); });
}

LRESULT CTavrelChapter::OnEvent(UINT Event, LPARAM lParam1) {
    switch (Event) {
    case TVTest::EVENT_PLUGINENABLE:
        if (lParam1 != 0)
            Enable();
        else
            Disable();
        return 1;
    case TVTest::EVENT_DRIVERCHANGE:
        OnDriverChange();
        return 1;
    case TVTest::EVENT_COMMAND:
        OnCommand(static_cast<int>(lParam1));
        return 1;
    case TVTest::EVENT_PLUGINSETTINGS:
        return OnSettings(reinterpret_cast<HWND>(lParam1)) ? TRUE : FALSE;
    }
    return 0;
}

void CTavrelChapter::Enable() {
    if (m_fEnabled) return;
    // First, as all that may fail for want of memory: nothing is made yet.
    CSettingsFile file = ReadSettingsFile(m_SettingsFile);
    CPickupMemory memory;
    memory.Load(file.m_PickedUp);
    std::wstring memoryFile = m_SettingsFile;
    // Compiles the skip titles; the settings may come in before the
    // dialogs, which show what they skip only once they are shown.
    m_Commands.SetSettings(std::move(file.m_Settings));
    m_Commands.SetSettingsFile(m_SettingsFile);
    const HWND hwndOwner = m_pApp ? m_pApp->GetAppWindow() : nullptr;
    // A dialog that cannot be created stays without a window; the plug-in
    // still counts as enabled.
    m_EditDlg.Create(g_hInstance, hwndOwner);
    m_SelectDlg.Create(g_hInstance, hwndOwner);
    // Without it the dialogs still work by mouse.
    m_Keyboard.Install(&m_EditDlg, &m_SelectDlg);
    m_Commands.SetPickupMemory(memoryFile, memory);
    // Made again when Initialize could not (tests enable without it).
    if (m_Window.Create(g_hInstance, this)) {
        m_Worker.SetTarget(m_Window.Handle(), CPluginWindow::kJobDoneMessage);
        m_WatchDelayMs = CChapterCommands::kWatchPeriodMs;
        m_Window.StartWatch(m_WatchDelayMs);
    }
    m_fEnabled = true;
}

void CTavrelChapter::Disable() {
    if (!m_fEnabled) return;
    StopBackground();
    m_Keyboard.Remove();
    m_EditDlg.DestroyWindow();
    m_SelectDlg.DestroyWindow();
    m_fEnabled = false;
}

// The jobs read what the old driver played.
void CTavrelChapter::OnDriverChange() {
    m_Commands.StopJobs();
    if (m_EditDlg.IsVisible()) m_EditDlg.Hide();
    if (m_SelectDlg.IsVisible()) m_SelectDlg.Hide();
    m_Commands.ForgetFile();
}

void CTavrelChapter::OnCommand(int id) { m_Commands.Run(id); }

// The file is read again when the dialog opens: another host may have
// changed it, and a disabled plug-in has not read it yet.
bool CTavrelChapter::OnSettings(HWND hwndOwner) {
    CPluginSettings settings = ReadSettings(m_SettingsFile);
    const std::wstring path = m_SettingsFile;
    const std::weak_ptr<int> alive = m_pAlive;
    // Finalised while the dialog was up, this object may be gone, and
    // nothing is written after the end: the dialog closes, and the host hears
    // that nothing was confirmed.
    const auto save = [path, alive](const CPluginSettings &edited) {
        CProblem problem;
        DWORD error = ERROR_SUCCESS;
        if (alive.expired() || WriteSettings(path, edited, &error, kSettingsGuardWaitMs))
            return problem;
        problem = MakeProblem(ProblemCode::kFileWrite);
        problem.m_File = path;
        problem.m_SystemError = error;
        return problem;
    };
    if (!CSettingsDlg::Show(g_hInstance, hwndOwner, settings, save)) return false;
    if (alive.expired()) return false;
    m_Commands.SetSettings(settings);
    return true;
}

void CTavrelChapter::OnJobDone() { m_Worker.ApplyNext(); }

// The timer is set again only when the time to the next look changes: near
// a skipped segment's start, and back to the period after it.
void CTavrelChapter::OnWatchTick() {
    m_Commands.Watch();
    const DWORD delay = m_Commands.NextLookMs();
    if (delay == m_WatchDelayMs) return;
    m_WatchDelayMs = delay;
    m_Window.StartWatch(delay);
}

void CTavrelChapter::StopBackground() {
    m_Window.StopWatch();
    m_Commands.StopJobs();
    m_Worker.SetTarget(nullptr, 0);
}
