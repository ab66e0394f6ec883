#include "sandbox/SandboxWindow.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>

#include "fakedriver/RecordingFile.h"
#include "res/resource.h"
#include "sandbox/TourScript.h"

namespace {

const WCHAR kWindowClass[] = L"TavrelSandboxMain";
const WCHAR kTitle[] = L"Tavrel_Chapter sandbox";

// wParam carries the low and lParam the high 32 bits of the byte position, as OnSeekRequest joins
// them.
enum : UINT { WM_SEEK_REQUEST = WM_APP + 1 };
enum : UINT_PTR { TIMER_PLAYBACK = 1, TIMER_TICKER = 2 };
// Sets only how often the position is refreshed. How far it moves comes from the tick count, so a
// late timer message loses no playing time.
const UINT kPlaybackIntervalMs = 100;
const DWORD kStepMs = 10 * 1000;  // what the arrow keys skip
// Limit that Log keeps for the list box. m_LogLines holds the lines for CreateControls to show.
const size_t kMaxLogLines = 500;

// Controls, menu items and shortcuts all arrive in OnCommand as one number, so the ranges must not
// meet. Command ids count from 1 (3101 is command 1), recording indices from 0 (3200 is the first
// entry), and OnCommand reserves 100 numbers for recordings.
enum {
    IDC_RECORDING = 2001,
    IDC_PLAY,
    IDC_STOP,
    IDC_BAR,
    IDC_POSITION,
    IDC_ENABLED,
    IDC_LOG,
    IDC_FOLDER,
    IDC_LABEL,
    IDC_PLUGIN_GROUP,
    IDC_LOG_LABEL,
    IDC_COMMAND_BUTTON = 2100,  // + command id

    ID_EXIT = 3001,
    ID_PLAY_PAUSE,
    ID_STOP,
    ID_BACK,
    ID_FORWARD,
    ID_START,
    ID_ENABLE,
    ID_DRIVER_CLOSE,
    ID_DRIVER_OPEN,
    ID_SETTINGS,
    ID_COMMAND = 3100,    // + command id
    ID_RECORDING = 3200,  // + recording index
};

// The commands as registered; used until the plug-in has registered its own.
const WCHAR *const kCommandNames[CSandboxWindow::COMMAND_COUNT] = {
    L"NextChapter", L"PrevChapter", L"EditChapter",      L"SelectChapter",
    L"AddChapter",  L"UndoSkip",    L"ToggleChapterSkip"};
// Parallel to kCommandNames, and only for the labels of menu items and buttons. The keys
// themselves work through BuildAccelerators, which repeats these letters, so change both together.
const WCHAR kCommandKeys[CSandboxWindow::COMMAND_COUNT] = {L'N', L'P', L'E', L'S',
                                                           L'A', L'U', L'K'};

// 3723004 ms gives "1:02:03.004". Hours are not padded or wrapped; the largest DWORD is 1193
// hours, which fits the buffer.
std::wstring FormatTimeMs(DWORD ms) {
    WCHAR text[32];
    ::wsprintfW(text, L"%lu:%02lu:%02lu.%03lu", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                ms % 1000);
    return text;
}

// Commas go in from the right. The index counts only the digits still to the left, so commas
// already inserted don't disturb it: 1234567 becomes 1234,567 and then 1,234,567. With exactly
// three digits left the loop ends, so no number starts with a comma.
std::wstring FormatBytes(ULONGLONG value) {
    std::wstring digits = std::to_wstring(value);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, L",");
    return digits;
}

std::wstring FormatPoint(ULONGLONG position) {
    return FormatTimeMs(CPlayback::TimeAt(position)) + L" (byte " + FormatBytes(position) + L")";
}

// UpdateView shows this text and Measure takes its width, so a change of wording here also changes
// the window's least width.
std::wstring PositionText(bool playing, ULONGLONG position, ULONGLONG length) {
    return std::wstring(playing ? L"Playing  " : L"Paused  ") +
           FormatTimeMs(CPlayback::TimeAt(position)) + L" / " +
           FormatTimeMs(CPlayback::TimeAt(length)) + L"    byte " + FormatBytes(position) +
           L" of " + FormatBytes(length);
}

const WCHAR kPlayText[] = L"Play";
const WCHAR kPauseText[] = L"Pause";

// The log's lines scroll sideways as far as the widest of them.
void WidenLog(HWND log, const CDialogUnits &units, const std::wstring &line) {
    // A list box does not work out its horizontal extent from its strings, so without this long
    // lines would be cut off with no way to scroll. The extent only grows; deleting the widest
    // line leaves it as it is.
    const int width = units.TextWidth(line) + units.X(4);
    if (width > ::SendMessageW(log, LB_GETHORIZONTALEXTENT, 0, 0))
        ::SendMessageW(log, LB_SETHORIZONTALEXTENT, width, 0);
}

}  // namespace

// The names start with the built-in ones, so that menu and buttons have texts even if no plug-in
// loads.
CSandboxWindow::CSandboxWindow()
    : m_StartTick(::GetTickCount()),
      m_fInitialized(false),
      m_fEnabled(false),
      m_fDragging(false),
      m_fShutDown(false),
      m_ExitCode(0) {
    for (int i = 0; i < COMMAND_COUNT; ++i) m_CommandNames[i] = kCommandNames[i];
}

CSandboxWindow::~CSandboxWindow() {
    m_Window.reset();  // shuts down from its WM_DESTROY, as the host does
    // Returns at once if WM_DESTROY has already shut down; it does the work when no window was
    // ever made.
    Shutdown();
}

// False does not always mean that there is no window. Only a failed CreateWindowExW ends early;
// without a plug-in or a driver block the window is still built and shown, with the reason in its
// log and in m_LoadError.
bool CSandboxWindow::Create(const std::wstring &pluginFolder, int showCommand) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WndProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hIcon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kWindowClass;
    ::RegisterClassExW(&wc);
    // WndProc takes this pointer from WM_NCCREATE and sets m_Window, so Window() is valid before
    // the call returns.
    const HWND hwnd =
        ::CreateWindowExW(0, kWindowClass, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                          CW_USEDEFAULT, 640, 480, nullptr, nullptr, wc.hInstance, this);
    if (hwnd == nullptr) {
        m_LoadError = L"The main window could not be created.";
        return false;
    }
    m_pHost.reset(new CTestHost(hwnd));
    // The hook only posts, so the seek takes effect from the message loop and not in the middle of
    // the plug-in's call. It captures the window handle and needs nothing else of this object.
    m_Driver.SetSeekHook([hwnd](const CFakeDriver::SeekRequest &request) {
        ::PostMessageW(hwnd, WM_SEEK_REQUEST, request.PosLow, request.PosHigh);
    });
    // As the host: the plug-ins first, then the driver, which sends event 4.
    bool ready = LoadPlugin(pluginFolder);
    // Has to come before BuildMenu and CreateControls, which copy the names into their labels.
    ReadRegisteredCommands();
    BuildMenu();
    BuildAccelerators();
    // Has to come before MinimumClientSize, which measures with the font made here and reads the
    // texts back from the controls.
    CreateControls();
    // Sized for its font, which follows the display's DPI.
    const SIZE least = MinimumClientSize();
    // At least 400 by 260 dialog units, or more where the texts need it. The menu is already
    // attached, so WindowSizeFor counts its bar.
    SIZE client = least;
    client.cx = (std::max)(client.cx, static_cast<LONG>(m_Units.X(400)));
    client.cy = (std::max)(client.cy, static_cast<LONG>(m_Units.Y(260)));
    const SIZE size = WindowSizeFor(client);
    ::SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!OpenDriver()) {
        m_LoadError = L"The stand-in driver could not create its shared block.";
        ready = false;
    }
    // Beside the chapter folder: the plug-in reads the recording it imports
    // into.
    const std::wstring chapters = ChapterFolder();
    // Swaps the last folder name: Plugins\Chapter leads to Plugins\Recordings. It must be set
    // before a recording is chosen, since Choose builds the file's path from it. Without a plug-in
    // it stays empty and recordings are names only.
    if (!chapters.empty())
        m_Playback.SetFolder(chapters.substr(0, chapters.find_last_of(L'\\')) + L"\\Recordings");
    // Entry 0 has no path. Choosing it brings the list, the menu's mark, the driver and the view
    // to the same "no file" state.
    ChooseRecording(0);
    UpdatePluginControls();
    ::SetTimer(hwnd, TIMER_PLAYBACK, kPlaybackIntervalMs, nullptr);
    ::ShowWindow(hwnd, showCommand);
    ::UpdateWindow(hwnd);
    // The window itself, not a control that takes characters or arrows:
    // such a control keeps the keys from the shortcuts, as in the host.
    ::SetFocus(hwnd);
    if (!m_LoadError.empty()) Log(m_LoadError);
    return ready;
}

// Each failure leaves its reason in m_LoadError. m_fInitialized becomes true only when Start
// succeeds, and the methods that send host events test it first. The log's list box does not exist
// yet; the lines wait in m_LogLines until CreateControls shows them.
bool CSandboxWindow::LoadPlugin(const std::wstring &pluginFolder) {
    const std::wstring built = CTestHost::FindBuiltPlugin();
    if (built.empty()) {
        m_LoadError =
            L"Tavrel_Chapter.tvtp was not found beside the sandbox or in the folder above.";
        return false;
    }
    if (!m_pHost->Load(built, pluginFolder)) {
        m_LoadError = L"The plug-in could not be copied to " + pluginFolder + L" and loaded.";
        return false;
    }
    Log(L"Loaded " + m_pHost->PluginPath());
    Log(L"Plug-in interface version " + std::to_wstring(m_pHost->GetVersion()));
    TVTest::PluginInfo info = {};
    if (m_pHost->GetPluginInfo(&info)) {
        // Either text may be null, and a std::wstring must not be built from a null pointer.
        Log(std::wstring(L"Plug-in: ") + (info.pszPluginName ? info.pszPluginName : L"") + L" - " +
            (info.pszDescription ? info.pszDescription : L""));
    }
    m_fInitialized = m_pHost->Start();
    if (!m_fInitialized) {
        m_LoadError = L"The plug-in was refused or its initialisation failed.";
        return false;
    }
    Log(L"Chapter files go to " + ChapterFolder());
    return true;
}

// Replaces the built-in names by those in the plug-in's registration messages. If an id is
// registered twice, the later name stays.
void CSandboxWindow::ReadRegisteredCommands() {
    if (!m_pHost) return;
    for (const HostMessage &message : m_pHost->Messages()) {
        if (message.Message != TVTest::MESSAGE_REGISTERCOMMAND) continue;
        for (size_t i = 0; i < message.CommandIds.size(); ++i) {
            const int id = message.CommandIds[i];
            // Ids count from 1 and the array from 0, so id 3 fills slot 2. The test keeps other
            // ids from writing outside the array.
            if (id < 1 || id > COMMAND_COUNT) continue;
            m_CommandNames[id - 1] = message.CommandNames[i];
        }
    }
    for (const HostCommand &command : m_pHost->Commands())
        Log(L"Command " + std::to_wstring(command.ID) + L" bound as " + command.Key +
            L", shown as " + command.ShownName);
}

// The text after each tab is only shown; the keys work through BuildAccelerators. Item ids are a
// base plus an index or command id, which OnCommand subtracts again.
void CSandboxWindow::BuildMenu() {
    const HMENU file = ::CreatePopupMenu();
    ::AppendMenuW(file, MF_STRING, ID_EXIT, L"E&xit\tAlt+F4");

    const HMENU recording = ::CreatePopupMenu();
    size_t count = 0;
    const SampleRecording *recordings = SampleRecordings(count);
    for (size_t i = 0; i < count; ++i) {
        // The first entry's path is empty and would give a blank item. The others show the file
        // name without its folder.
        const std::wstring name = i == 0 ? L"(none)" : ::PathFindFileNameW(recordings[i].Path);
        ::AppendMenuW(recording, MF_STRING, ID_RECORDING + i, name.c_str());
    }

    const HMENU playback = ::CreatePopupMenu();
    ::AppendMenuW(playback, MF_STRING, ID_PLAY_PAUSE, L"&Play / pause\tSpace");
    ::AppendMenuW(playback, MF_STRING, ID_STOP, L"&Stop\tX");
    ::AppendMenuW(playback, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(playback, MF_STRING, ID_BACK, L"&Back 10 seconds\tLeft");
    ::AppendMenuW(playback, MF_STRING, ID_FORWARD, L"&Forward 10 seconds\tRight");
    ::AppendMenuW(playback, MF_STRING, ID_START, L"To the s&tart\tHome");

    const HMENU driver = ::CreatePopupMenu();
    ::AppendMenuW(driver, MF_STRING, ID_DRIVER_CLOSE, L"&Close (host event 4)\tC");
    ::AppendMenuW(driver, MF_STRING, ID_DRIVER_OPEN, L"&Open (host event 4)\tO");

    const HMENU plugin = ::CreatePopupMenu();
    ::AppendMenuW(plugin, MF_STRING, ID_ENABLE, L"&Enabled\tF2");
    ::AppendMenuW(plugin, MF_STRING, ID_SETTINGS, L"Se&ttings... (host event 1)");
    ::AppendMenuW(plugin, MF_SEPARATOR, 0, nullptr);
    for (int id = 1; id <= COMMAND_COUNT; ++id) {
        const std::wstring text = m_CommandNames[id - 1] + L"\t" + kCommandKeys[id - 1];
        ::AppendMenuW(plugin, MF_STRING, ID_COMMAND + id, text.c_str());
    }

    // The popups belong to the bar once they are appended and are destroyed with it, so their
    // handles are not kept.
    const HMENU bar = ::CreateMenu();
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(recording), L"&Recording");
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(playback), L"&Playback");
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(driver), L"&Driver");
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(plugin), L"P&lug-in");
    // The window destroys its menu.
    ::SetMenu(Window(), bar);
}

// The entries name no modifier, so a key counts only without Ctrl, Shift or Alt. Virtual keys for
// letters are the capitals, whatever the state of Caps Lock. Alt+F4 has no entry because Windows
// itself turns it into a close. The table takes effect through the function that RunMessageLoop
// gives the host.
void CSandboxWindow::BuildAccelerators() {
    ACCEL keys[] = {
        {FVIRTKEY, VK_SPACE, ID_PLAY_PAUSE}, {FVIRTKEY, 'X', ID_STOP},
        {FVIRTKEY, VK_LEFT, ID_BACK},        {FVIRTKEY, VK_RIGHT, ID_FORWARD},
        {FVIRTKEY, VK_HOME, ID_START},       {FVIRTKEY, VK_F2, ID_ENABLE},
        {FVIRTKEY, 'C', ID_DRIVER_CLOSE},    {FVIRTKEY, 'O', ID_DRIVER_OPEN},
        {FVIRTKEY, 'N', ID_COMMAND + 1},     {FVIRTKEY, 'P', ID_COMMAND + 2},
        {FVIRTKEY, 'E', ID_COMMAND + 3},     {FVIRTKEY, 'S', ID_COMMAND + 4},
        {FVIRTKEY, 'A', ID_COMMAND + 5},     {FVIRTKEY, 'U', ID_COMMAND + 6},
        {FVIRTKEY, 'K', ID_COMMAND + 7},
    };
    m_Accelerators.reset(::CreateAcceleratorTableW(keys, sizeof(keys) / sizeof(keys[0])));
}

// The place and size are provisional; Layout sets the real ones. For a child window the menu
// argument is its id. The control uses the font without owning it, so m_Font has to live as long
// as the controls do.
HWND CSandboxWindow::AddControl(const WCHAR *className, const WCHAR *text, DWORD style, int id) {
    const HWND control = ::CreateWindowExW(
        0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, Window(),
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (control != nullptr)
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_Font.get()), FALSE);
    return control;
}

// The steps depend on each other: the font first, then the units that measure with it, then the
// controls that show in it, and Layout when they all exist.
void CSandboxWindow::CreateControls() {
    // The dialogs' own font, so that the window looks like the host's.
    const HDC screen = ::GetDC(nullptr);
    // Nine points in pixels: 12 at 96 DPI, 18 at 144. The minus sign asks for that character
    // height rather than the cell height.
    const int height = -::MulDiv(9, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, screen);
    m_Font.reset(::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg"));
    // Keeps only the font's handle, so a new font needs new units too.
    m_Units = CDialogUnits(static_cast<HFONT>(m_Font.get()));

    AddControl(L"STATIC", L"Recording:", SS_LEFT, IDC_LABEL);
    // The list is not sorted, so an entry's place in it is the recording's index, which OnCommand
    // and ChooseRecording rely on.
    const HWND combo =
        AddControl(WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, IDC_RECORDING);
    size_t count = 0;
    const SampleRecording *recordings = SampleRecordings(count);
    for (size_t i = 0; i < count; ++i) {
        ::SendMessageW(combo, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(i == 0 ? L"(none)" : recordings[i].Path));
    }
    AddControl(L"BUTTON", kPlayText, BS_PUSHBUTTON | WS_TABSTOP, IDC_PLAY);
    AddControl(L"BUTTON", L"Stop", BS_PUSHBUTTON | WS_TABSTOP, IDC_STOP);
    AddControl(TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_NOTICKS | WS_TABSTOP, IDC_BAR);
    AddControl(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, IDC_POSITION);
    AddControl(L"BUTTON", L"Plug-in", BS_GROUPBOX, IDC_PLUGIN_GROUP);
    // An auto check box changes its mark by itself when clicked, before the plug-in has answered.
    // UpdatePluginControls then sets it to the plug-in's real state.
    AddControl(L"BUTTON", L"Enabled (F2)", BS_AUTOCHECKBOX | WS_TABSTOP, IDC_ENABLED);
    // Only the first BUTTON_COUNT commands get a button; the menu lists all COMMAND_COUNT of them.
    for (int id = 1; id <= BUTTON_COUNT; ++id) {
        const std::wstring text = m_CommandNames[id - 1] + L" (" + kCommandKeys[id - 1] + L")";
        AddControl(L"BUTTON", text.c_str(), BS_PUSHBUTTON | WS_TABSTOP, IDC_COMMAND_BUTTON + id);
    }
    AddControl(L"STATIC", L"Log:", SS_LEFT, IDC_LOG_LABEL);
    const HWND log =
        AddControl(L"LISTBOX", L"",
                   WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOSEL, IDC_LOG);
    // Shows what was logged before the list box existed, such as the loading of the plug-in.
    for (const std::wstring &line : m_LogLines) {
        ::SendMessageW(log, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        WidenLog(log, m_Units, line);
    }
    // A folder may contain an ampersand, which would otherwise be taken as a shortcut mark. A path
    // too long for the line is shortened with an ellipsis.
    AddControl(L"STATIC", (L"Chapter files: " + ChapterFolder()).c_str(),
               SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, IDC_FOLDER);

    RECT rc;
    ::GetClientRect(Window(), &rc);
    Layout(rc.right, rc.bottom);
}

// In pixels, from dialog units of the window's font and the widths of the
// texts the controls show.
struct CSandboxWindow::Metrics {
    int Margin;  // around the window's client area
    int GapX;    // between controls in a row
    int GapY;    // between rows
    int Text;    // a line of text
    int Button;  // a push button's height
    int Label;   // "Recording:"
    int Combo;   // the recording list, for its longest name
    // The closed box's height, as the control chose it for its font, but at least a line of text.
    int ComboHeight;
    int Play;  // wide enough for "Play" and "Pause"
    int Stop;
    int Position;  // the longest playing point line
    int GroupPad;  // inside the plug-in group, left and right
    int Check;     // the check box with its text
    int CheckHeight;
    int Command;  // each command button, for the longest command text
    int LogLabel;
};

// Needs m_Units and the controls, and reads the labels back from them, so a changed label is
// measured without a second list of texts. Nothing is kept between calls: each Layout measures
// afresh.
CSandboxWindow::Metrics CSandboxWindow::Measure() const {
    const CDialogUnits &u = m_Units;
    const HWND hwnd = Window();
    auto text = [hwnd](int id) {
        WCHAR buffer[512] = {};
        ::GetDlgItemTextW(hwnd, id, buffer, 512);
        return std::wstring(buffer);
    };
    // Push buttons as the dialog editor sizes them: 50 by 14 at least, and
    // the text with room for the frame and the focus rectangle.
    auto button = [&u](const std::wstring &label) {
        return (std::max)(u.X(50), u.TextWidth(label) + u.X(10));
    };
    Metrics m = {};
    m.Margin = u.X(7);
    m.GapX = u.X(4);
    m.GapY = u.Y(4);
    m.Text = u.TextHeight();
    // With a cell height of 13 both sides come to 23 pixels. With a taller font the text and its
    // room decide.
    m.Button = (std::max)(u.Y(14), m.Text + u.Y(6));
    m.Label = u.TextWidth(text(IDC_LABEL));
    size_t count = 0;
    const SampleRecording *recordings = SampleRecordings(count);
    int longest = u.TextWidth(L"(none)");
    // Starts at 1: entry 0 has no path and was measured as "(none)".
    for (size_t i = 1; i < count; ++i) {
        longest = (std::max)(longest, u.TextWidth(recordings[i].Path));
        const ULONGLONG length =
            static_cast<ULONGLONG>(recordings[i].DurationSeconds) * CPlayback::BYTES_PER_SECOND;
        // Either word may be the wider one in a given font. The end of the recording stands for
        // the position, since no position has more digits: 130 minutes end at byte 15,600,000,000.
        for (bool playing : {false, true})
            m.Position = (std::max)(m.Position, u.TextWidth(PositionText(playing, length, length)));
    }
    // Room for the drop-down arrow, which is as wide as a scroll bar, and for the box's borders.
    m.Combo = longest + ::GetSystemMetrics(SM_CXVSCROLL) + u.X(8);
    RECT combo = {};
    ::GetWindowRect(::GetDlgItem(hwnd, IDC_RECORDING), &combo);
    m.ComboHeight = (std::max)(static_cast<int>(combo.bottom - combo.top), m.Text);
    // The caption changes while the button keeps its size, so both texts must fit.
    m.Play = (std::max)(button(kPlayText), button(kPauseText));
    m.Stop = button(text(IDC_STOP));
    m.GroupPad = u.X(6);
    // The box, its gap, the text.
    m.Check = u.X(14) + u.TextWidth(text(IDC_ENABLED)) + u.X(2);
    m.CheckHeight = (std::max)(u.Y(10), m.Text);
    for (int id = 1; id <= BUTTON_COUNT; ++id)
        m.Command = (std::max)(m.Command, button(text(IDC_COMMAND_BUTTON + id)));
    m.LogLabel = u.TextWidth(text(IDC_LOG_LABEL));
    return m;
}

// Works downwards with y as the top of the next row, while the folder line hangs from the bottom
// edge and the log takes what is left between. MinimumClientSize adds up the same rows and gaps; a
// row added here must be added there, or the log loses its height.
void CSandboxWindow::Layout(int width, int height) {
    const HWND hwnd = Window();
    const Metrics m = Measure();
    // A minimised window reports a size of 0 by 0, which makes the widths left over negative. They
    // are taken as 0.
    auto place = [hwnd](int id, int x, int y, int w, int h) {
        ::MoveWindow(::GetDlgItem(hwnd, id), x, y, w > 0 ? w : 0, h > 0 ? h : 0, TRUE);
    };
    const int left = m.Margin;
    const int inner = width - 2 * m.Margin;
    int y = m.Margin;
    const int row = (std::max)(m.ComboHeight, m.Text);
    // Centres the label on the row, which is as high as the combo box.
    place(IDC_LABEL, left, y + (row - m.Text) / 2, m.Label, m.Text);
    const int comboLeft = left + m.Label + m.GapX;
    // A drop-down list's height is that of its list; the box keeps its own.
    place(IDC_RECORDING, comboLeft, y, left + inner - comboLeft, row + m_Units.Y(120));
    y += row + m.GapY;
    place(IDC_PLAY, left, y, m.Play, m.Button);
    place(IDC_STOP, left + m.Play + m.GapX, y, m.Stop, m.Button);
    // The bar takes what the two buttons and their gaps leave of the row.
    const int barLeft = left + m.Play + m.Stop + 2 * m.GapX;
    place(IDC_BAR, barLeft, y, left + inner - barLeft, m.Button);
    y += m.Button + m.GapY;
    place(IDC_POSITION, left, y, inner, m.Text);
    y += m.Text + m.GapY;

    // The group's caption takes a line of text, as a dialog's group box does.
    const int groupTop = y;
    const int groupLeft = left + m.GroupPad;
    const int groupInner = inner - 2 * m.GroupPad;
    y += m.Text + m.GapY;
    place(IDC_ENABLED, groupLeft, y, m.Check, m.CheckHeight);
    y += m.CheckHeight + m.GapY;
    // The buttons share the group's width evenly but never get narrower than the longest text
    // needs. With 4 buttons, gaps of 6 and 618 pixels inside, each would get (618 - 18) / 4 = 150.
    const int each = (std::max)(
        m.Command, (groupInner - (BUTTON_COUNT - 1) * m.GapX) / static_cast<int>(BUTTON_COUNT));
    for (int id = 1; id <= BUTTON_COUNT; ++id)
        place(IDC_COMMAND_BUTTON + id, groupLeft + (id - 1) * (each + m.GapX), y, each, m.Button);
    y += m.Button + m.GapY + m.GapY / 2;
    // Placed after its contents, because only then is the frame's height known.
    place(IDC_PLUGIN_GROUP, left, groupTop, inner, y - groupTop);
    y += m.GapY;

    place(IDC_LOG_LABEL, left, y, m.LogLabel, m.Text);
    y += m.Text + m_Units.Y(2);
    const int folderTop = height - m.GapY - m.Text;
    place(IDC_LOG, left, y, inner, folderTop - m.GapY - y);
    place(IDC_FOLDER, left, folderTop, inner, m.Text);
}

// The width is that of the widest row plus both margins, the height the sum of the rows as Layout
// stacks them.
SIZE CSandboxWindow::MinimumClientSize() const {
    const Metrics m = Measure();
    const int commands = 2 * m.GroupPad + BUTTON_COUNT * m.Command + (BUTTON_COUNT - 1) * m.GapX;
    const int rows[] = {
        m.Label + m.GapX + m.Combo,
        m.Play + m.Stop + 2 * m.GapX + m_Units.X(60),  // and a bar to drag
        m.Position,
        2 * m.GroupPad + m.Check,
        commands,
    };
    int width = 0;
    for (int row : rows) width = (std::max)(width, row);
    const int group = m.Text + m.GapY + m.CheckHeight + m.GapY + m.Button + m.GapY + m.GapY / 2;
    const int aboveLog = m.Margin + (std::max)(m.ComboHeight, m.Text) + m.GapY + m.Button + m.GapY +
                         m.Text + m.GapY + group + m.GapY + m.Text + m_Units.Y(2);
    // A log of a few lines, then the chapter folder's line.
    const int height = aboveLog + m_Units.Y(40) + m.GapY + m.Text + m.GapY;
    return {width + 2 * m.Margin, height};
}

// Needs the menu in place, since its bar adds to the height. The adjusted rectangle starts left of
// and above zero, so the size is the difference of its edges and not right and bottom alone.
SIZE CSandboxWindow::WindowSizeFor(SIZE client) const {
    RECT rc = {0, 0, client.cx, client.cy};
    const HWND hwnd = Window();
    ::AdjustWindowRectEx(&rc, static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE)),
                         ::GetMenu(hwnd) != nullptr,
                         static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_EXSTYLE)));
    return {rc.right - rc.left, rc.bottom - rc.top};
}

// Knows a dialog by a list control that it contains, not by its title or class. Returns null while
// that dialog is not open.
HWND CSandboxWindow::FindDialog(int listId) const {
    if (!m_pHost) return nullptr;
    for (HWND owned : m_pHost->OwnedWindows())
        if (::GetDlgItem(owned, listId) != nullptr) return owned;
    return nullptr;
}

// Stacks the open dialogs to the right of the main window, the edit dialog on top. A dialog that
// isn't open takes no room.
void CSandboxWindow::PlaceDialogs() {
    RECT main = {};
    ::GetWindowRect(Window(), &main);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(Window(), MONITOR_DEFAULTTONEAREST), &monitor);
    const int gap = 8;
    int top = main.top;
    for (HWND dialog : {EditDialog(), SelectDialog()}) {
        if (dialog == nullptr) continue;
        RECT rc = {};
        ::GetWindowRect(dialog, &rc);
        const int width = rc.right - rc.left;
        int left = main.right + gap;
        // With a work area ending at 1920 and a main window ending at 1500, a dialog 500 wide
        // would reach 2008, so it moves left to 1420 and overlaps the main window. The left edge
        // is checked last, so for a dialog wider than the screen that edge stays visible.
        if (left + width > monitor.rcWork.right) left = monitor.rcWork.right - width;
        if (left < monitor.rcWork.left) left = monitor.rcWork.left;
        ::SetWindowPos(dialog, nullptr, left, top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        top += rc.bottom - rc.top + gap;
    }
}

HWND CSandboxWindow::EditDialog() const { return FindDialog(IDC_CHAPTER_LIST); }
HWND CSandboxWindow::SelectDialog() const { return FindDialog(IDC_SELECT_LIST); }

// Built from the path of the loaded plug-in: its file name is replaced by "Chapter". Empty until a
// plug-in is loaded, which Create tests. The folder is only named here, not made.
std::wstring CSandboxWindow::ChapterFolder() const {
    if (!m_pHost || m_pHost->PluginPath().empty()) return std::wstring();
    WCHAR folder[MAX_PATH] = {};
    ::lstrcpynW(folder, m_pHost->PluginPath().c_str(), MAX_PATH);
    ::PathRemoveFileSpecW(folder);
    ::PathAppendW(folder, L"Chapter");
    return folder;
}

const std::wstring &CSandboxWindow::CommandText(int id) const {
    // Returned by reference for an unknown id, so it has to outlive the call.
    static const std::wstring none;
    return id >= 1 && id <= COMMAND_COUNT ? m_CommandNames[id - 1] : none;
}

// The host's loop: its shortcuts for a key in any of its thread's windows,
// the dialog manager for its own window only, never for a plug-in's.
int CSandboxWindow::RunMessageLoop() {
    // Only to be called after Create has made the window, since m_pHost is used without a test.
    const HWND main = Window();
    m_pHost->AddOwnDialog(main);
    m_pHost->SetShortcuts([this, main](const MSG &msg) {
        // TranslateAcceleratorW takes a message that it may write to, and this one is const. The
        // result tells the loop whether the key was a shortcut; without a table no key is.
        MSG copy = msg;
        return m_Accelerators && ::TranslateAcceleratorW(main, m_Accelerators.get(), &copy) != 0;
    });
    return m_pHost->RunMessageLoop();
}

void CSandboxWindow::SetPluginEnabled(bool enable) {
    if (!m_fInitialized) return;
    const LRESULT result = m_pHost->Enable(enable);
    // An answer of 0 leaves the plug-in as it was.
    m_fEnabled = m_pHost->IsEnabled();
    Log(std::wstring(L"Host event 0, ") + (enable ? L"enable" : L"disable") + L": result " +
        std::to_wstring(result));
    if (m_fEnabled) PlaceDialogs();
    // Needed after a refusal too: a click has already changed the check box, and this puts it
    // back.
    UpdatePluginControls();
}

// A seek that the plug-in makes in answer does not happen inside this call; it arrives later as
// WM_SEEK_REQUEST.
void CSandboxWindow::RunCommand(int id) {
    if (!m_fInitialized) return;
    const LRESULT result = m_pHost->Command(id);
    Log(L"Host event 13, command " + std::to_wstring(id) + L" " + CommandText(id) + L": result " +
        std::to_wstring(result));
}

// Stopping or pausing sends the plug-in nothing: the host has no such event.
void CSandboxWindow::StopPlayback() {
    // Both steps are needed: a seek alone leaves playback running, and a pause alone keeps the
    // position.
    m_Playback.Pause(::GetTickCount());
    m_Playback.SeekToByte(0, ::GetTickCount());
    PushToDriver();
    Log(L"Playback stopped");
    UpdateView();
}

// Opening an open driver counts as success and sends no event.
bool CSandboxWindow::OpenDriver() {
    if (m_Driver.HasMapping()) return true;
    if (!m_Driver.Reopen()) {
        Log(L"The stand-in driver could not create its shared block");
        return false;
    }
    // File name, position and time are put in before event 4, so that the plug-in finds them when
    // it is told of the driver.
    m_Driver.SetFileName(m_Playback.FileName());
    PushToDriver();
    Log(L"Driver opened");
    SendDriverChanged();
    return true;
}

// The block is gone before the plug-in hears of the change. m_Playback keeps its file and
// position, so OpenDriver later continues at the same point, paused.
void CSandboxWindow::CloseDriver() {
    if (!m_Driver.HasMapping()) return;
    m_Playback.Pause(::GetTickCount());
    m_Driver.Destroy();
    Log(L"Driver closed");
    SendDriverChanged();
    UpdateView();
}

void CSandboxWindow::SendDriverChanged() {
    if (!m_fInitialized) return;
    const LRESULT result = m_pHost->DriverChanged();
    Log(L"Host event 4 (driver changed): result " + std::to_wstring(result));
}

void CSandboxWindow::ShowSettings() {
    if (!m_pHost || !m_fInitialized) return;
    // Logged before the call, which returns only with the user's answer.
    Log(L"Host event 1: the plug-in's settings");
    const LRESULT confirmed = m_pHost->ShowSettings(Window());
    Log(confirmed ? L"The settings were confirmed" : L"The settings were not confirmed");
}

// Posted as if chosen from the menu, so the caller returns at once and the settings open from the
// message loop.
void CSandboxWindow::PostSettings() {
    ::PostMessageW(Window(), WM_COMMAND, MAKEWPARAM(ID_SETTINGS, 0), 0);
}

// On first use, a recording on disk is written by the driver with a real
// clock, and the list that a tool would leave is put beside it.
void CSandboxWindow::MakeRecordingFile(size_t index) {
    // Path and length come from m_Playback, so Choose must have run for the same index. Entries
    // that are not real streams are left alone, since Choose has already made their files.
    size_t count = 0;
    const SampleRecording *recordings = SampleRecordings(count);
    if (index >= count || !recordings[index].RealStream || m_Playback.Folder().empty()) return;
    const std::wstring &path = m_Playback.FileName();
    ::CreateDirectoryW(m_Playback.Folder().c_str(), nullptr);
    bool made = false;
    if (!fake_driver::MakeRecordingFile(path, m_Playback.Length(), CPlayback::BYTES_PER_SECOND,
                                        made)) {
        Log(L"The recording could not be written: " + path);
        return;
    }
    // A recording that was there before keeps whatever list lies beside it.
    if (!made) return;
    Log(L"The driver wrote the recording " + path);
    // The suffix takes the place of the extension, so "anime_20240402_2330.ts" gives
    // "anime_20240402_2330" and the suffix.
    const std::wstring list = path.substr(0, path.rfind(L'.')) + tour::kPickupListSuffix;
    win::unique_hfile file(::CreateFileW(list.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    // Leaves out the terminating zero. This counts bytes only because the list is an array; for a
    // pointer it would give the pointer's size.
    const DWORD size = sizeof(tour::kPickupList) - 1;
    if (file && ::WriteFile(file.get(), tour::kPickupList, size, &written, nullptr) &&
        written == size)
        Log(L"A chapter list lies beside it: " + list);
}

// The list, the menu and Create all come here, so both displays are set each time. Setting the
// list's selection from code sends no CBN_SELCHANGE, so this doesn't call itself again. The file
// is written before the driver names it, and Chosen is used below because Choose turns an index
// out of range into 0.
void CSandboxWindow::ChooseRecording(size_t index) {
    m_Playback.Choose(index);
    MakeRecordingFile(index);
    m_Driver.SetFileName(m_Playback.FileName());
    PushToDriver();
    ::SendDlgItemMessageW(Window(), IDC_RECORDING, CB_SETCURSEL, m_Playback.Chosen(), 0);
    size_t count = 0;
    SampleRecordings(count);
    ::CheckMenuRadioItem(::GetMenu(Window()), ID_RECORDING, ID_RECORDING + count - 1,
                         ID_RECORDING + m_Playback.Chosen(), MF_BYCOMMAND);
    Log(m_Playback.HasFile() ? L"The driver plays " + m_Playback.FileName()
                             : std::wstring(L"The driver plays no file"));
    UpdateView();
}

// Nothing is sent to the driver, as the position hasn't moved yet; the next timer tick does that.
// Without a file, or at the end of the recording, playback stays paused.
void CSandboxWindow::Play() {
    m_Playback.Play(::GetTickCount());
    UpdateView();
}

void CSandboxWindow::Pause() {
    // Moves the position up to this moment before it stops, so the driver needs the new value.
    m_Playback.Pause(::GetTickCount());
    PushToDriver();
    UpdateView();
}

void CSandboxWindow::TogglePlay() {
    if (m_Playback.IsPlaying())
        Pause();
    else
        Play();
}

// A jump by time, for the keys and the bar. Playback goes on if it was running, and a time past
// the end stops at the end.
void CSandboxWindow::MoveTo(DWORD timeMs) {
    if (!m_Playback.HasFile()) return;
    m_Playback.SeekToTime(timeMs, ::GetTickCount());
    PushToDriver();
    Log(L"Playback moved to " + FormatPoint(m_Playback.Position()));
    UpdateView();
}

// Works before the window or its list box exists: the line is kept and shown later. The stamp is
// seconds and tenths since the start, so 12345 ms shows as 12.3.
void CSandboxWindow::Log(const std::wstring &line) {
    const DWORD elapsed = ::GetTickCount() - m_StartTick;
    WCHAR stamp[24];
    ::wsprintfW(stamp, L"%5lu.%01lu  ", elapsed / 1000, elapsed / 100 % 10);
    const std::wstring text = stamp + line;
    m_LogLines.push_back(text);
    const HWND log = ::GetDlgItem(Window(), IDC_LOG);
    if (log == nullptr) return;
    // The oldest line goes before the new one is added, so a full list stays at its limit.
    if (::SendMessageW(log, LB_GETCOUNT, 0, 0) >= static_cast<LRESULT>(kMaxLogLines))
        ::SendMessageW(log, LB_DELETESTRING, 0, 0);
    const LRESULT at = ::SendMessageW(log, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // Scrolls to the new line, unless the list box could not take it.
    if (at >= 0) ::SendMessageW(log, LB_SETTOPINDEX, at, 0);
    WidenLog(log, m_Units, text);
}

// An empty function stops the ticker. Setting another one uses the same timer id, so it replaces
// the running timer.
void CSandboxWindow::SetTicker(DWORD intervalMs, const std::function<void()> &tick) {
    m_Tick = tick;
    if (m_Tick)
        ::SetTimer(Window(), TIMER_TICKER, intervalMs, nullptr);
    else
        ::KillTimer(Window(), TIMER_TICKER);
}

// Posted, so the caller, which may be a tick, finishes before the window goes. The exit code waits
// in m_ExitCode until WM_DESTROY passes it to the message loop.
void CSandboxWindow::Close(int exitCode) {
    m_ExitCode = exitCode;
    ::PostMessageW(Window(), WM_CLOSE, 0, 0);
}

// To be called after each change of the position, or the plug-in reads an old one. The driver
// takes two halves: 15,600,000,000 is sent as high 3 and low 2,715,098,112.
void CSandboxWindow::PushToDriver() {
    const ULONGLONG position = m_Playback.Position();
    m_Driver.SetPosition(static_cast<DWORD>(position), static_cast<DWORD>(position >> 32));
    m_Driver.SetTime(m_Playback.TimeMs());
}

// Called after user actions and on each playback tick, even while paused, so it has to be cheap
// and free of side effects on playback.
void CSandboxWindow::UpdateView() {
    const HWND hwnd = Window();
    std::wstring text;
    if (!m_Playback.HasFile()) {
        text = L"No file is playing.";
    } else {
        text = PositionText(m_Playback.IsPlaying(), m_Playback.Position(), m_Playback.Length());
    }
    // Setting a text repaints it, so an unchanged one is skipped to avoid flicker.
    if (text != m_ShownPosition) {
        m_ShownPosition = text;
        ::SetDlgItemTextW(hwnd, IDC_POSITION, text.c_str());
    }
    ::SetDlgItemTextW(hwnd, IDC_PLAY, m_Playback.IsPlaying() ? kPauseText : kPlayText);
    // The bar counts whole seconds, so 54 minutes make a range of 3240. The range is set before
    // the position, which the bar would otherwise limit to the old range.
    const HWND bar = ::GetDlgItem(hwnd, IDC_BAR);
    ::EnableWindow(bar, m_Playback.HasFile());
    ::EnableWindow(::GetDlgItem(hwnd, IDC_PLAY), m_Playback.HasFile());
    ::SendMessageW(bar, TBM_SETRANGEMAX, TRUE, m_Playback.DurationMs() / 1000);
    // During a drag the thumb belongs to the user; moving it here would pull it away ten times a
    // second.
    if (!m_fDragging) ::SendMessageW(bar, TBM_SETPOS, TRUE, m_Playback.TimeMs() / 1000);
}

// Check box and menu mark follow m_fEnabled, which holds the plug-in's own answer, not the last
// click.
void CSandboxWindow::UpdatePluginControls() {
    const HWND hwnd = Window();
    ::CheckDlgButton(hwnd, IDC_ENABLED, m_fEnabled ? BST_CHECKED : BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(hwnd, IDC_ENABLED), m_fInitialized);
    for (int id = 1; id <= BUTTON_COUNT; ++id)
        ::EnableWindow(::GetDlgItem(hwnd, IDC_COMMAND_BUTTON + id), m_fInitialized);
    ::CheckMenuItem(::GetMenu(hwnd), ID_ENABLE,
                    MF_BYCOMMAND | (m_fEnabled ? MF_CHECKED : MF_UNCHECKED));
}

// Buttons, menu items and shortcuts share this path. The notification code matters only for the
// combo box, which also reports opening, closing and focus.
void CSandboxWindow::OnCommand(int id, int code) {
    if (id >= ID_RECORDING && id < ID_RECORDING + 100) {
        ChooseRecording(static_cast<size_t>(id - ID_RECORDING));
    } else if (id > ID_COMMAND && id <= ID_COMMAND + COMMAND_COUNT) {
        RunCommand(id - ID_COMMAND);
    } else if (id > IDC_COMMAND_BUTTON && id <= IDC_COMMAND_BUTTON + BUTTON_COUNT) {
        RunCommand(id - IDC_COMMAND_BUTTON);
    } else {
        switch (id) {
        case IDC_RECORDING:
            if (code == CBN_SELCHANGE) {
                const LRESULT chosen =
                    ::SendDlgItemMessageW(Window(), IDC_RECORDING, CB_GETCURSEL, 0, 0);
                // A negative result means that nothing is selected.
                if (chosen >= 0) ChooseRecording(static_cast<size_t>(chosen));
            }
            break;
        case IDC_PLAY:
        case ID_PLAY_PAUSE:
            TogglePlay();
            break;
        case IDC_STOP:
        case ID_STOP:
            StopPlayback();
            break;
        case ID_BACK:
            // The times are unsigned: at 4000 ms a plain subtraction would wrap to a huge value,
            // so the jump goes to 0.
            MoveTo(m_Playback.TimeMs() > kStepMs ? m_Playback.TimeMs() - kStepMs : 0);
            break;
        case ID_FORWARD:
            MoveTo(m_Playback.TimeMs() + kStepMs);
            break;
        case ID_START:
            MoveTo(0);
            break;
        case ID_DRIVER_CLOSE:
            CloseDriver();
            break;
        case ID_DRIVER_OPEN:
            OpenDriver();
            break;
        case IDC_ENABLED:
        case ID_ENABLE:
            // Goes by the known state and not by the check box, whose mark a click has already
            // changed and F2 has not.
            SetPluginEnabled(!m_fEnabled);
            break;
        case ID_SETTINGS:
            ShowSettings();
            break;
        case ID_EXIT:
            Close(0);
            break;
        }
    }
}

void CSandboxWindow::OnTimer(UINT_PTR id) {
    if (id == TIMER_PLAYBACK) {
        if (m_Playback.IsPlaying()) {
            m_Playback.Advance(::GetTickCount());
            PushToDriver();
            // Playback was running before Advance, so it stopped just now at the end. The line is
            // therefore logged once for each run to the end.
            if (!m_Playback.IsPlaying()) Log(L"The recording has ended");
        }
        UpdateView();
    } else if (id == TIMER_TICKER && m_Tick) {
        // A copy: the tick may replace or clear the ticker.
        std::function<void()> tick = m_Tick;
        tick();
    }
}

void CSandboxWindow::OnSeekRequest(DWORD posLow, DWORD posHigh) {
    // Widened before the shift, since a 32-bit value can't be shifted by 32. A high half of 1 and
    // a low half of 0 give byte 4,294,967,296.
    const ULONGLONG target = (static_cast<ULONGLONG>(posHigh) << 32) | posLow;
    // Logged before the test for a file and before the limit to the recording's length, so the log
    // shows just what the plug-in asked for.
    Log(L"Seek request from the plug-in: " + FormatPoint(target));
    if (!m_Playback.HasFile()) return;
    m_Playback.SeekToByte(target, ::GetTickCount());
    PushToDriver();
    UpdateView();
}

// A drag makes one seek, when it ends, instead of one for each step of the thumb. Clicks beside
// the thumb and keys on the bar end with TB_ENDTRACK as well, so they seek in the same way.
void CSandboxWindow::OnScroll(int code) {
    if (code == TB_THUMBTRACK) {
        m_fDragging = true;
        return;
    }
    if (code != TB_ENDTRACK) return;
    m_fDragging = false;
    const LRESULT seconds = ::SendDlgItemMessageW(Window(), IDC_BAR, TBM_GETPOS, 0, 0);
    MoveTo(static_cast<DWORD>(seconds) * 1000);
}

// Runs once, whichever of WM_DESTROY and the destructor comes first. The timers stop first, then
// the host is told, and the driver's block goes last.
void CSandboxWindow::Shutdown() {
    if (m_fShutDown) return;
    m_fShutDown = true;
    if (m_Window) {
        ::KillTimer(Window(), TIMER_PLAYBACK);
        ::KillTimer(Window(), TIMER_TICKER);
    }
    m_Tick = nullptr;
    // By now the main window has destroyed the dialogs it owns.
    if (m_pHost) m_pHost->OnMainWindowDestroyed();
    // From here on the methods that send host events return without doing so.
    m_fInitialized = false;
    m_fEnabled = false;
    m_Driver.Destroy();
}

LRESULT CALLBACK CSandboxWindow::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CSandboxWindow *pThis = nullptr;
    if (message == WM_NCCREATE) {
        pThis = static_cast<CSandboxWindow *>(
            reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        // Owned from here on, so that messages sent while the window is still being created find
        // Window() set.
        pThis->m_Window.reset(hwnd);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pThis));
    } else {
        pThis = reinterpret_cast<CSandboxWindow *>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    // Messages that come before WM_NCCREATE or after WM_NCDESTROY have no object to go to.
    if (pThis == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        // The window is already on its way out, so ownership is given up without destroying it a
        // second time.
        pThis->m_Window.release();
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return pThis->OnMessage(message, wParam, lParam);
}

LRESULT CSandboxWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND hwnd = Window();
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_HSCROLL:
        // The bar reports by WM_HSCROLL to its parent, with its own handle in lParam.
        if (reinterpret_cast<HWND>(lParam) == ::GetDlgItem(hwnd, IDC_BAR)) OnScroll(LOWORD(wParam));
        return 0;
    case WM_SEEK_REQUEST:
        OnSeekRequest(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
        return 0;
    case WM_SIZE:
        Layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_GETMINMAXINFO:
        // Asked during creation too, before there is a font to measure.
        if (m_Font) {
            // Measured at each request, so the limit follows the current texts. Below it the rows
            // would no longer fit.
            const SIZE least = WindowSizeFor(MinimumClientSize());
            reinterpret_cast<MINMAXINFO *>(lParam)->ptMinTrackSize = {least.cx, least.cy};
        }
        return 0;
    case WM_LBUTTONDOWN:
        // A click on the window's background takes the focus from its
        // controls, so that the shortcut keys work again.
        ::SetFocus(hwnd);
        return 0;
    case WM_DESTROY:
        // The plug-in and the driver are finished before the quit message ends the loop. The exit
        // code is 0 unless Close was given another.
        Shutdown();
        ::PostQuitMessage(m_ExitCode);
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}
