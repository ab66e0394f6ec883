/*
 * Drives the sandbox window through a fixed script of steps, checks what the plug-in does after
 * them, and writes a report. The constructor queues the steps as lambdas; Start hangs Tick on the
 * window's timer, and a tick runs the current step, which answers Done, Wait or Fail. Steps pass
 * values on through members such as m_Added, m_SeeksBefore and m_ClickPoint, so their order
 * matters: one step records or starts something and a later one checks it. Finish ends the run
 * once, whether it completed, failed or was aborted, and closes the window with the exit code.
 */
#include "sandbox/Tour.h"

#include <commctrl.h>
#include <shlwapi.h>

#include "res/resource.h"
#include "sandbox/SandboxWindow.h"
#include "sandbox/Screenshot.h"
#include "sandbox/TourScript.h"
#include "testhost/SystemWindows.h"
#include "win/Resource.h"

namespace {

// The pause between two steps, and also the unit of waiting: with kMaxWaits at 60, a step that
// keeps answering Wait fails after about 9 seconds (60 * 150 ms).
const DWORD kTickMs = 150;
// A step that waits for something gives up after this many ticks.
const DWORD kMaxWaits = 60;
// The whole tour, whatever hangs.
const DWORD kTourLimitMs = 120 * 1000;

// Distance in pixels from the screen's top left corner at which the main window, and later the
// settings dialog, are put.
const int kMargin = 16;
// How often the right click is made again when the menu opens away from it.
const int kMenuRetries = 3;

// A null list gives 0, because SendMessage fails on it, so a missing dialog shows up as a wrong
// count.
int ListCount(HWND list) { return static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

// The message carries a pointer to a local buffer, which works because the dialogs live in this
// process. Text beyond 1099 characters would be cut off.
std::wstring ListText(HWND list, int item, int subItem) {
    WCHAR text[1100] = {};
    LVITEMW lvi = {};
    lvi.iSubItem = subItem;
    lvi.pszText = text;
    lvi.cchTextMax = sizeof(text) / sizeof(text[0]);
    ::SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lvi));
    return text;
}

// Starting from -1 searches from the first row. The result is -1 when nothing is selected, which
// matches no expected row.
int SelectedItem(HWND list) {
    return static_cast<int>(
        ::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Sets both bits, since the focused row and the selected row are separate states. The mask limits
// the change to these two, and other rows are left as they are.
void SelectItem(HWND list, int item) {
    LVITEMW lvi = {};
    lvi.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    lvi.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(list, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&lvi));
    ::SendMessageW(list, LVM_ENSUREVISIBLE, item, FALSE);
}

// As the mouse would: the list view hit-tests the point itself and tells its
// dialog of the double click.
bool DoubleClickItem(HWND list, int item) {
    RECT rc = {};
    // LVM_GETITEMRECT reads the wanted part of the row from rc.left before it overwrites the
    // rectangle, so this has to be set ahead of the call.
    rc.left = LVIR_LABEL;
    if (!::SendMessageW(list, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&rc))) return false;
    // The centre of the label in client coordinates: a label from 40 to 140 across and 20 to 36
    // down is clicked at (90, 28).
    const LPARAM point = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    ::SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    ::SendMessageW(list, WM_LBUTTONUP, 0, point);
    return true;
}

// What the button sends its dialog when clicked; a disabled button cannot
// be clicked.
bool ClickButton(HWND dlg, int id) {
    const HWND button = ::GetDlgItem(dlg, id);
    // The command is sent rather than posted, so the dialog has handled it when this returns true
    // and callers can check the outcome in the same step.
    if (button == nullptr || !::IsWindowEnabled(button)) return false;
    ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return true;
}

// Accepts null, so callers can pass EditDialog() or SelectDialog() straight in even when the
// plug-in is not enabled.
bool IsShown(HWND hwnd) { return hwnd != nullptr && ::IsWindowVisible(hwnd); }

void PlaceWindow(HWND hwnd, int x, int y) {
    ::SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string Utf8(const std::wstring &text) {
    // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered before it is
    // called.
    if (text.empty()) return std::string();
    // The first call only measures and the second fills the string. Because the length is passed
    // explicitly, no terminating zero is counted: one hiragana character gives a size of 3.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &result[0], size,
                          nullptr, nullptr);
    return result;
}

// The middle of the item's label, in the list's client coordinates.
bool ItemPoint(HWND list, int item, POINT &pt) {
    RECT rc = {};
    // As in DoubleClickItem, the requested part goes in through rc.left; pt stays untouched when
    // the row does not exist.
    rc.left = LVIR_LABEL;
    if (!::SendMessageW(list, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&rc))) return false;
    pt.x = (rc.left + rc.right) / 2;
    pt.y = (rc.top + rc.bottom) / 2;
    return true;
}

// As the mouse would: both button messages queued at the point, for the list
// to take the button-up in the loop it watches for a drag with, and then to
// ask its dialog for the context menu. The list opens it where the cursor
// was when the messages were posted (GetMessagePos), not at their point.
void RightClickAt(HWND list, POINT client) {
    // Posting returns at once, so the tick that calls this ends before the menu's own loop starts.
    // A sent button-down would keep the tick inside the list's drag loop.
    const LPARAM point = MAKELPARAM(client.x, client.y);
    ::PostMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, point);
    ::PostMessageW(list, WM_RBUTTONUP, 0, point);
}

// The recording's file name without its extension.
std::wstring RecordingName(const std::wstring &path) {
    // Only the last extension goes: "a.b.ts" becomes "a.b". The copy is needed because
    // PathRemoveExtensionW edits its buffer in place.
    WCHAR name[MAX_PATH] = {};
    ::lstrcpynW(name, ::PathFindFileNameW(path.c_str()), MAX_PATH);
    ::PathRemoveExtensionW(name);
    return name;
}

std::string ReadUtf8(const std::wstring &path) {
    win::unique_hfile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string text;
    // An unreadable file gives the same empty text as an empty one; the export check then fails
    // because it finds no title.
    if (!file) return text;
    char buffer[4096];
    DWORD read = 0;
    // Stops at the end of the file, where a read succeeds with 0 bytes, or on an error, keeping
    // what was read so far. A character split between two 4096-byte blocks is joined again by the
    // append.
    while (::ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        text.append(buffer, read);
    return text;
}

// The chapter file of the recording being played.
std::wstring ChapterFileOf(CSandboxWindow &w) {
    // Takes the recording's name, not its folder: "D:\rec\show.ts" gives "show.ini" inside
    // ChapterFolder(). The path follows the recording chosen at the time of the call, so steps ask
    // for it afresh.
    WCHAR path[MAX_PATH] = {};
    ::lstrcpynW(path, w.ChapterFolder().c_str(), MAX_PATH);
    ::PathAppendW(path, ::PathFindFileNameW(w.Playback().FileName().c_str()));
    ::PathRenameExtensionW(path, L".ini");
    return path;
}

ULONGLONG MakeTarget(const CFakeDriver::SeekRequest &request) {
    // The widening has to come before the shift, since a 32-bit value cannot be shifted by 32.
    // High 1 and low 2 give 4294967298.
    return (static_cast<ULONGLONG>(request.PosHigh) << 32) | request.PosLow;
}

// Replaces an existing file, so a list left by an earlier run does not matter. A short write
// counts as failure, as the plug-in would then read a truncated list.
bool WriteAll(const std::wstring &path, const char *bytes, DWORD size) {
    win::unique_hfile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && ::WriteFile(file.get(), bytes, size, &written, nullptr) && written == size;
}

}  // namespace

CTour::CTour(CSandboxWindow &window, const std::wstring &reportPath, const std::wstring &shotFolder)
    : m_Window(window),
      m_ReportPath(reportPath),
      m_ShotFolder(shotFolder),
      m_Next(0),
      m_Waits(0),
      m_StartTick(0),
      m_SeeksBefore(0),
      m_ClickPoint(),
      m_fFinished(false) {
    // Comes after the members are set, because AddShotSteps looks at m_ShotFolder while the list
    // is built. The steps capture this, so the tour has to stay at its address and outlive the
    // ticker.
    AddSteps();
}

void CTour::Start() {
    // The limit for the whole tour is counted from here, not from construction, so loading the
    // plug-in does not use it up.
    m_StartTick = ::GetTickCount();
    m_Window.Log(L"The tour begins");
    m_Window.SetTicker(kTickMs, [this]() { Tick(); });
}

// Ends the tour from outside a step. The reason goes into the report without a step name in front,
// and once the tour has finished nothing more is written.
void CTour::Abort(const std::wstring &reason) {
    m_Failure = reason;
    Finish(false);
}

// Stores the reason and returns the result together, so a step can fail in one return statement.
// Tick puts the step's name in front of the text later.
CTour::Result CTour::Fail(const std::wstring &why) {
    m_Failure = why;
    return Result::Fail;
}

// Where a seek to the chapter is expected to land: the driver's position read just before the
// chapter was added, less kAddBackBytes. The index has to belong to a chapter already added, so
// this is called when a step runs and not while the list is built.
ULONGLONG CTour::ChapterPosition(size_t index) const {
    const ULONGLONG driver =
        (static_cast<ULONGLONG>(m_Added[index].PosHigh) << 32) | m_Added[index].PosLow;
    // The comparison keeps the unsigned subtraction from wrapping near the start of the recording.
    // If the step back were 1000, position 5000 would give 4000 and position 600 would give 0.
    return driver > tour::kAddBackBytes ? driver - tour::kAddBackBytes : 0;
}

void CTour::AddSteps() {
    // A reference to the window itself, so the lambdas that capture it with & stay valid after
    // this function has returned.
    CSandboxWindow &w = m_Window;
    m_Steps.push_back({L"the plug-in is loaded", [&w, this]() {
                           return w.IsPluginReady() ? Result::Done : Fail(w.LoadError());
                       }});
    m_Steps.push_back({L"enable the plug-in", [&w, this]() {
                           w.SetPluginEnabled(true);
                           // Enabling has to create both dialogs at once but keep them hidden.
                           // Later steps rely on the handles existing and on a command being what
                           // shows them.
                           if (w.EditDialog() == nullptr || w.SelectDialog() == nullptr)
                               return Fail(L"enabling created no dialogs");
                           if (IsShown(w.EditDialog()) || IsShown(w.SelectDialog()))
                               return Fail(L"a dialog is visible right after enabling");
                           // Side by side, so that a person watching sees all three.
                           PlaceWindow(w.Window(), kMargin, kMargin);
                           // Comes after the main window has been moved, because the dialogs are
                           // placed beside it.
                           w.PlaceDialogs();
                           return Result::Done;
                       }});
    m_Steps.push_back({L"play the recording", [&w, this]() {
                           w.ChooseRecording(tour::kRecording);
                           w.Play();
                           std::wstring name;
                           // The name is asked of the driver and compared with the player's, so a
                           // recording chosen in the window but not passed on to the driver is
                           // noticed here.
                           if (!w.Driver().GetFileName(name) || name != w.Playback().FileName())
                               return Fail(L"the driver does not report the recording");
                           return w.Playback().IsPlaying() ? Result::Done
                                                           : Fail(L"playback did not start");
                       }});
    m_Steps.push_back({L"open the edit dialog", [&w, this]() {
                           // Command 3 shows the edit dialog. It has to be open for the chapter
                           // steps queued next, which press its buttons and check its list.
                           w.RunCommand(3);
                           return IsShown(w.EditDialog()) ? Result::Done
                                                          : Fail(L"the edit dialog did not show");
                       }});
    // One group of steps for each chapter in the script, in script order, so that entry i of
    // m_Added belongs to chapter i.
    for (size_t i = 0; i < tour::kChapterCount; ++i) AddChapterSteps(i);
    AddShotSteps(tour::kEditShot, [&w]() { return w.EditDialog(); });
    m_Steps.push_back({L"save the chapters", [&w, this]() {
                           if (!ClickButton(w.EditDialog(), IDOK))
                               return Fail(L"the save button cannot be clicked");
                           if (IsShown(w.EditDialog()))
                               return Fail(L"the edit dialog stayed open after saving");
                           // Saving has to write the file before the click returns: this looks
                           // once and does not wait.
                           const std::wstring path = ChapterFileOf(w);
                           if (!::PathFileExistsW(path.c_str()))
                               return Fail(L"no chapter file was written");
                           w.Log(L"Chapter file saved: " + path);
                           return Result::Done;
                       }});
    m_Steps.push_back({L"open the select dialog", [&w, this]() {
                           // Command 4 opens the select dialog here and closes it again when later
                           // steps run it a second time. The dialog then stays open through the
                           // jump and the export, until the driver is closed.
                           w.RunCommand(4);
                           const HWND dlg = w.SelectDialog();
                           if (!IsShown(dlg)) return Fail(L"the select dialog did not show");
                           const HWND list = ::GetDlgItem(dlg, IDC_SELECT_LIST);
                           if (ListCount(list) != static_cast<int>(tour::kChapterCount))
                               return Fail(L"the select dialog lists the wrong number of chapters");
                           // Column 1 holds the title. Row i has to match script entry i, so the
                           // script must list its chapters in the order in which the dialog shows
                           // them.
                           for (size_t i = 0; i < tour::kChapterCount; ++i)
                               if (ListText(list, static_cast<int>(i), 1) !=
                                   tour::kChapters[i].Title)
                                   return Fail(L"the select dialog shows a wrong title");
                           return Result::Done;
                       }});
    m_Steps.push_back({L"jump by double click", [&w, this]() {
                           const HWND list = ::GetDlgItem(w.SelectDialog(), IDC_SELECT_LIST);
                           const int item = static_cast<int>(tour::kJumpTarget);
                           SelectItem(list, item);
                           // Read before the double click, because the seek can reach the driver
                           // while the click is still being handled. A count taken afterwards
                           // could already include it, and the wait would never end.
                           m_SeeksBefore = w.Driver().SeekCount();
                           return DoubleClickItem(list, item) ? Result::Done
                                                              : Fail(L"the item has no place");
                       }});
    AddSeekWait(L"the driver seeks to the chapter double-clicked", tour::kJumpTarget);
    AddShotSteps(tour::kSelectShot, [&w]() { return w.SelectDialog(); });
    // Has to stay between opening the select dialog and closing the driver, since its steps work
    // on that dialog's list and menu.
    AddExportSteps();
    m_Steps.push_back({L"next chapter", [&w, this]() {
                           // Same order as for the double click: the count first, then the command
                           // that causes the seek.
                           m_SeeksBefore = w.Driver().SeekCount();
                           w.RunCommand(1);
                           return Result::Done;
                       }});
    // The command goes on from the chapter jumped to, so one more than kJumpTarget is expected.
    // That index also has to be a chapter that was added, or ChapterPosition would read past the
    // end of m_Added.
    AddSeekWait(L"the driver seeks to the next chapter", tour::kJumpTarget + 1);
    AddShotSteps(tour::kMainShot, [&w]() { return w.Window(); });
    m_Steps.push_back({L"stop playback", [&w, this]() {
                           w.StopPlayback();
                           // The host sends nothing for a stop.
                           return IsShown(w.SelectDialog())
                                      ? Result::Done
                                      : Fail(L"stopping closed the select dialog");
                       }});
    m_Steps.push_back({L"close the driver", [&w, this]() {
                           // Unlike a stop, closing the driver reaches the plug-in as an event,
                           // and the select dialog has to be hidden by the time the call returns.
                           w.CloseDriver();
                           return IsShown(w.SelectDialog())
                                      ? Fail(L"closing the driver left the select dialog open")
                                      : Result::Done;
                       }});
    m_Steps.push_back({L"open the driver again", [&w, this]() {
                           // The following groups of steps play other recordings and read
                           // positions from the driver, so it has to be open again first.
                           return w.OpenDriver() ? Result::Done : Fail(L"the driver did not open");
                       }});
    AddCommandAndImportSteps();
    AddPickupSteps();
    AddSkipSteps();
    AddSettingsSteps();
    // As it was before the tour, for the next run in this folder.
    m_Steps.push_back({L"turn chapter skip off",
                       [this]() { return m_fSkipTurnedOn ? SetSkip(false) : Result::Done; }});
    m_Steps.push_back({L"disable the plug-in", [&w, this]() {
                           w.SetPluginEnabled(false);
                           // Null is demanded, not just hidden: disabling has to destroy the
                           // dialogs that enabling created.
                           return w.EditDialog() == nullptr && w.SelectDialog() == nullptr
                                      ? Result::Done
                                      : Fail(L"disabling left a dialog behind");
                       }});
}

void CTour::AddCommandAndImportSteps() {
    CSandboxWindow &w = m_Window;
    m_Steps.push_back({L"play another recording", [&w, this]() {
                           w.ChooseRecording(tour::kSecondRecording);
                           // Moved before playing starts, so the few ticks of playback that follow
                           // begin at this time and the added chapter lands shortly after it.
                           w.MoveTo(tour::kCommandChapterMs);
                           w.Play();
                           return w.Playback().IsPlaying() ? Result::Done
                                                           : Fail(L"playback did not start");
                       }});
    // Tick raises m_Waits after a Wait, so this answers Wait at 0, 1 and 2 and Done at 3: about
    // 450 ms of playing, three ticks of 150 ms.
    m_Steps.push_back(
        {L"let it play", [this]() { return m_Waits < 3 ? Result::Wait : Result::Done; }});
    m_Steps.push_back({L"add a chapter with the host's command", [&w, this]() {
                           Added added = {};
                           // Read immediately before the command, so that the report holds the
                           // position and time the plug-in had in front of it.
                           if (!w.Driver().GetPosition(added.PosLow, added.PosHigh) ||
                               !w.Driver().GetTime(added.Time))
                               return Fail(L"the driver's block cannot be read");
                           w.RunCommand(5);
                           // Kept apart from m_Added, whose indexes ChapterPosition takes as
                           // chapters of the first recording. The report also lists these under a
                           // name of their own.
                           m_CommandAdded.push_back(added);
                           return ::PathFileExistsW(ChapterFileOf(w).c_str())
                                      ? Result::Done
                                      : Fail(L"the add command saved no chapter file");
                       }});
    m_Steps.push_back({L"open the edit dialog", [&w, this]() {
                           w.RunCommand(3);
                           const HWND list = ::GetDlgItem(w.EditDialog(), IDC_CHAPTER_LIST);
                           // Exactly one row is expected, so this recording must start the tour
                           // without chapters from an earlier run.
                           if (!IsShown(w.EditDialog()) || ListCount(list) != 1)
                               return Fail(L"the edit dialog does not show the command's chapter");
                           return Result::Done;
                       }});
    // Well past the chapter added: the playing point and that chapter are
    // the points the list's times are placed by.
    m_Steps.push_back({L"move playback", [&w]() {
                           w.MoveTo(tour::kImportPlayingMs);
                           return Result::Done;
                       }});
    m_Steps.push_back({L"drop a chapter list on the edit dialog", [&w, this]() {
                           const std::wstring path =
                               w.ChapterFolder() + L"\\" + tour::kImportListName;
                           // The 1 taken off is the literal's terminating zero, which does not
                           // belong in the file. The sizeof needs kImportList to be an array; on a
                           // pointer it would measure the pointer.
                           if (!WriteAll(path, tour::kImportList, sizeof(tour::kImportList) - 1))
                               return Fail(L"the chapter list cannot be written");
                           system_windows::DropFiles(w.EditDialog(), {path});
                           w.Log(L"Chapter list dropped: " + path);
                           return Result::Done;
                       }});
    // Read in the background; the list fills when the reading is done.
    m_Steps.push_back({L"the list's chapters arrive", [&w]() {
                           const HWND list = ::GetDlgItem(w.EditDialog(), IDC_CHAPTER_LIST);
                           // The chapter added by the command plus the imported ones. A lower
                           // count means that reading is still going on; a count that never
                           // matches ends the tour through the wait limit.
                           if (ListCount(list) != static_cast<int>(1 + tour::kImportCount))
                               return Result::Wait;
                           w.Log(L"Chapter list imported");
                           return Result::Done;
                       }});
    AddShotSteps(tour::kImportShot, [&w]() { return w.EditDialog(); });
    m_Steps.push_back({L"save the imported chapters", [&w, this]() {
                           if (!ClickButton(w.EditDialog(), IDOK))
                               return Fail(L"the save button cannot be clicked");
                           return IsShown(w.EditDialog())
                                      ? Fail(L"the edit dialog stayed open after saving")
                                      : Result::Done;
                       }});
}

// A recording with a chapter list beside it: played, its chapters arrive in
// their chapter file with no dialog open, and the select dialog shows them.
void CTour::AddPickupSteps() {
    CSandboxWindow &w = m_Window;
    m_Steps.push_back({L"play a recording with a chapter list beside it", [&w, this]() {
                           w.ChooseRecording(tour::kPickupRecording);
                           // The recording has to exist on disk and not just as a name, as the
                           // chapter list is looked for beside it.
                           if (!::PathFileExistsW(w.Playback().FileName().c_str()))
                               return Fail(L"the driver wrote no recording");
                           w.Play();
                           // Checked before the list can arrive, so that a dialog found open in
                           // the next step must have been opened by the pickup.
                           if (IsShown(w.EditDialog()) || IsShown(w.SelectDialog()))
                               return Fail(L"a dialog is open");
                           return w.Playback().IsPlaying() ? Result::Done
                                                           : Fail(L"playback did not start");
                       }});
    m_Steps.push_back({L"its chapters arrive by themselves", [&w, this]() {
                           const std::wstring path = ChapterFileOf(w);
                           // The chapter file is the only sign of the pickup, since no dialog is
                           // open to show it.
                           if (!::PathFileExistsW(path.c_str())) return Result::Wait;
                           if (IsShown(w.EditDialog()) || IsShown(w.SelectDialog()))
                               return Fail(L"a dialog opened");
                           w.Log(L"Chapter list picked up: " + path);
                           return Result::Done;
                       }});
    m_Steps.push_back({L"open the select dialog", [&w, this]() {
                           w.RunCommand(4);
                           const HWND list = ::GetDlgItem(w.SelectDialog(), IDC_SELECT_LIST);
                           if (!IsShown(w.SelectDialog()) ||
                               ListCount(list) != static_cast<int>(tour::kPickupCount))
                               return Fail(L"the select dialog does not show the list's chapters");
                           return Result::Done;
                       }});
    AddShotSteps(tour::kPickupShot, [&w]() { return w.SelectDialog(); });
    m_Steps.push_back({L"close the select dialog", [&w, this]() {
                           // The same command again, now to close the dialog, so that command 4
                           // opens it in the next group of steps.
                           w.RunCommand(4);
                           return IsShown(w.SelectDialog()) ? Fail(L"it stayed open")
                                                            : Result::Done;
                       }});
}

// Brings chapter skip into the wanted state and checks it through the settings file, which lies
// one folder above the chapter folder: "C:\p\chapters" leads to "C:\p\Tavrel_Chapter.ini".
CTour::Result CTour::SetSkip(bool on) {
    WCHAR settings[MAX_PATH] = {};
    ::lstrcpynW(settings, m_Window.ChapterFolder().c_str(), MAX_PATH);
    ::PathRemoveFileSpecW(settings);
    ::PathAppendW(settings, L"Tavrel_Chapter.ini");
    // A missing file or key reads as 0 and so counts as off.
    const bool isOn = ::GetPrivateProfileIntW(L"Skip", L"Enabled", 0, settings) == 1;
    // The command toggles, so it is run only when the state differs; run regardless, it would turn
    // skip off when on was asked for.
    if (isOn != on) m_Window.RunCommand(tour::kToggleSkipCommand);
    // Read a second time, because the plug-in has to have stored the new state by the time the
    // command returns.
    if ((::GetPrivateProfileIntW(L"Skip", L"Enabled", 0, settings) == 1) != on)
        return Fail(L"the switch is not in the settings file");
    // Remembers whether the tour itself made the change. If skip was on already, this becomes
    // false and the step near the end leaves it on; if it was off, this becomes true and that step
    // turns it off.
    if (on) m_fSkipTurnedOn = isOn != on;
    return Result::Done;
}

// The recording picked up holds a commercial: skip on, its row is grey in
// the select dialog, and playing across its start seeks past it.
void CTour::AddSkipSteps() {
    // Goes on with the recording and the chapters of AddPickupSteps, so it has to be queued after
    // that.
    CSandboxWindow &w = m_Window;
    m_Steps.push_back({L"turn chapter skip on", [this]() { return SetSkip(true); }});
    m_Steps.push_back({L"open the select dialog", [&w, this]() {
                           w.RunCommand(4);
                           const HWND list = ::GetDlgItem(w.SelectDialog(), IDC_SELECT_LIST);
                           if (!IsShown(w.SelectDialog()) ||
                               ListCount(list) != static_cast<int>(tour::kPickupCount))
                               return Fail(L"the select dialog does not show the chapters");
                           return Result::Done;
                       }});
    AddShotSteps(tour::kSkipShot, [&w]() { return w.SelectDialog(); });
    m_Steps.push_back({L"play from before the commercial", [&w, this]() {
                           // Taken before playing begins, since the skip may come on an early
                           // tick.
                           m_SeeksBefore = w.Driver().SeekCount();
                           w.MoveTo(tour::kBeforeSkipMs);
                           w.Play();
                           return w.Playback().IsPlaying() ? Result::Done
                                                           : Fail(L"playback did not start");
                       }});
    m_Steps.push_back({L"the commercial is skipped", [&w, this]() {
                           if (w.Driver().SeekCount() <= m_SeeksBefore) return Result::Wait;
                           CFakeDriver::SeekRequest request = {};
                           w.Driver().LastSeek(request);
                           const ULONGLONG target = MakeTarget(request);
                           // The skipped part ends where the following chapter starts, so
                           // kSkippedChapter cannot be the last entry. The chapter's time is
                           // turned into a position: 9400 gives 100 * 188000 = 18800000. The seek
                           // has to hit this exactly.
                           const ULONGLONG end =
                               tour::kPickupTimes[tour::kSkippedChapter + 1] / 94 * 188000ULL;
                           if (target != end) return Fail(L"the seek went to another position");
                           w.Log(L"Skipped the commercial: playback moved to its end");
                           return Result::Done;
                       }});
    m_Steps.push_back({L"close the select dialog", [&w, this]() {
                           w.RunCommand(4);
                           return IsShown(w.SelectDialog()) ? Fail(L"it stayed open")
                                                            : Result::Done;
                       }});
}

// The host's settings button: the dialog is modal, so it is opened by a
// message of the host's loop and the tour's ticks go on in its own loop.
void CTour::AddSettingsSteps() {
    CSandboxWindow &w = m_Window;
    m_Steps.push_back({L"open the plug-in's settings", [&w]() {
                           w.PostSettings();
                           return Result::Done;
                       }});
    m_Steps.push_back({L"the settings dialog shows", [&w, this]() {
                           const HWND dlg = SettingsDialog(w);
                           // The dialog opens from a posted message, so it may not be there on the
                           // first ticks.
                           if (dlg == nullptr) return Result::Wait;
                           PlaceWindow(dlg, kMargin, kMargin);
                           return Result::Done;
                       }});
    AddShotSteps(tour::kSettingsShot, [&w]() { return SettingsDialog(w); });
    // The button's command is posted, not sent: this tick runs inside the dialog's own loop and
    // can return before the dialog starts to close. The closing is awaited in the step after this
    // one.
    m_Steps.push_back({L"close the settings with キャンセル", [&w, this]() {
                           const HWND dlg = SettingsDialog(w);
                           if (dlg == nullptr) return Fail(L"the settings dialog closed");
                           ::PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                           return Result::Done;
                       }});
    m_Steps.push_back({L"the settings dialog closes", [&w]() {
                           return SettingsDialog(w) == nullptr ? Result::Done : Result::Wait;
                       }});
}

// Finds the dialog by the system's dialog class and its caption. The owner is compared as well, so
// that another program's dialog with the same caption is not taken for this one. Null means not
// open or not visible yet.
HWND CTour::SettingsDialog(CSandboxWindow &w) {
    const HWND dlg = ::FindWindowW(L"#32770", tour::kSettingsCaption);
    return dlg != nullptr && ::GetWindow(dlg, GW_OWNER) == w.Window() && IsShown(dlg) ? dlg
                                                                                      : nullptr;
}

void CTour::AddChapterSteps(size_t index) {
    CSandboxWindow &w = m_Window;
    const tour::ChapterStep &step = tour::kChapters[index];
    // The row the new chapter is expected in, equal to its place in the script. For that to hold,
    // the chapters have to be added in the order in which the list keeps them.
    const int item = static_cast<int>(index);
    m_Steps.push_back({L"move playback", [&w, step]() {
                           w.MoveTo(step.TimeMs);
                           return Result::Done;
                       }});
    // A few ticks of playing, so that the chapter lands where playback has
    // got to rather than where it was put.
    m_Steps.push_back(
        {L"let it play", [this]() { return m_Waits < 3 ? Result::Wait : Result::Done; }});
    m_Steps.push_back({L"add a chapter", [&w, this, item]() {
                           // Read here, on the thread that also moves playback: nothing
                           // changes the driver's block between this and the click.
                           Added added = {};
                           if (!w.Driver().GetPosition(added.PosLow, added.PosHigh) ||
                               !w.Driver().GetTime(added.Time))
                               return Fail(L"the driver's block cannot be read");
                           if (!ClickButton(w.EditDialog(), IDC_ADD))
                               return Fail(L"the add button cannot be clicked");
                           // Recorded only after the click went through. One entry per chapter, in
                           // order, is what ChapterPosition and the report depend on.
                           m_Added.push_back(added);
                           const HWND list = ::GetDlgItem(w.EditDialog(), IDC_CHAPTER_LIST);
                           if (ListCount(list) != item + 1) return Fail(L"no chapter was added");
                           // The title step that follows relies on this: the set button is pressed
                           // without choosing a row first.
                           if (SelectedItem(list) != item)
                               return Fail(L"the new chapter is not the one selected");
                           return Result::Done;
                       }});
    m_Steps.push_back({L"title the chapter", [&w, this, step, item]() {
                           const HWND dlg = w.EditDialog();
                           ::SetDlgItemTextW(dlg, IDC_TITLE, step.Title);
                           // The title field was filled just above; the click carries it over to
                           // the selected chapter, and the list is then read back to see that it
                           // arrived.
                           if (!ClickButton(dlg, IDC_SET))
                               return Fail(L"the set button cannot be clicked");
                           const HWND list = ::GetDlgItem(dlg, IDC_CHAPTER_LIST);
                           if (ListText(list, item, 1) != step.Title)
                               return Fail(L"the title did not reach the list");
                           w.Log(std::wstring(L"Chapter titled ") + step.Title);
                           return Result::Done;
                       }});
}

// The menu and the save dialog run message loops of their own, in which the
// tour's ticks go on: each step only starts what the next one waits for.
void CTour::AddExportSteps() {
    CSandboxWindow &w = m_Window;
    // Under Wine's X11 desktop the pointer reaches the point of SetCursorPos
    // some time after the call: a click posted at once takes the cursor from
    // before, and the menu opens there, away from the item.
    m_Steps.push_back({L"point at a chapter", [&w, this]() {
                           const HWND list = ::GetDlgItem(w.SelectDialog(), IDC_SELECT_LIST);
                           // Row 1, the second chapter. The point is kept in the list's client
                           // coordinates and turned into screen coordinates wherever it is used,
                           // so it stays right if the dialog moves.
                           if (!ItemPoint(list, 1, m_ClickPoint))
                               return Fail(L"the item has no place");
                           POINT screen = m_ClickPoint;
                           ::ClientToScreen(list, &screen);
                           ::SetCursorPos(screen.x, screen.y);
                           return Result::Done;
                       }});
    m_Steps.push_back({L"right-click the chapter", [&w, this]() {
                           const HWND list = ::GetDlgItem(w.SelectDialog(), IDC_SELECT_LIST);
                           POINT screen = m_ClickPoint, cursor = {};
                           ::ClientToScreen(list, &screen);
                           ::GetCursorPos(&cursor);
                           // Clicks only once the pointer is really there. Otherwise it is placed
                           // again and looked at on the next tick, up to the usual wait limit.
                           if (cursor.x != screen.x || cursor.y != screen.y) {
                               ::SetCursorPos(screen.x, screen.y);
                               return Result::Wait;
                           }
                           RightClickAt(list, m_ClickPoint);
                           return Result::Done;
                       }});
    m_Steps.push_back(
        {L"the context menu opens", [&w, this]() {
             // The menu runs its own loop, so it appears some time after the click was posted.
             const HWND menu = system_windows::FindPopupMenu();
             if (menu == nullptr) return Result::Wait;
             const std::vector<system_windows::MenuItem> items =
                 system_windows::PopupMenuItems(menu);
             // Checks the number, order, text and state of the items. The later choice by index 1
             // depends on this order.
             if (items.size() != 2 || items[0].text != L"チャプターをコピー" ||
                 items[1].text != L"エクスポート..." || !items[0].enabled || !items[1].enabled)
                 return Fail(L"the menu holds other items");
             // Its corner at the click, over the item.
             POINT click = m_ClickPoint;
             ::ClientToScreen(::GetDlgItem(w.SelectDialog(), IDC_SELECT_LIST), &click);
             RECT rc = {};
             ::GetWindowRect(menu, &rc);
             if (rc.left == click.x && rc.top == click.y) return Result::Done;
             // The pointer can still lag behind under Wine's desktop, and
             // the list opened the menu where the pointer was: closed, and
             // the click made again.
             if (++m_MenuRetries > kMenuRetries) return Fail(L"the menu is not at the click");
             w.Log(L"The menu opened away from the click; clicking again");
             // An index of -1 closes the menu without choosing anything.
             system_windows::ChooseMenuItem(menu, -1);
             // Works only together with the Wait below, on which Tick leaves m_Next alone; a Done
             // would move it forward again. It also needs the right-click step to stand directly
             // before this one.
             --m_Next;  // back to the right click
             return Result::Wait;
         }});
    // Queued even without a screenshot folder, unlike the steps of AddShotSteps, so the check that
    // the menu is still open is made in either case.
    m_Steps.push_back({L"take " + std::wstring(tour::kMenuShot), [&w, this]() {
                           if (m_Waits < 2) return Result::Wait;  // let the menu paint
                           const HWND menu = system_windows::FindPopupMenu();
                           if (menu == nullptr) return Fail(L"the menu closed");
                           if (m_ShotFolder.empty()) return Result::Done;
                           const std::wstring path = m_ShotFolder + L"\\" + tour::kMenuShot;
                           // The order of the two windows matters: the menu is drawn second and so
                           // lies over the dialog.
                           if (!SaveWindowsBitmap({w.SelectDialog(), menu}, path))
                               return Fail(L"the screenshot could not be written: " + path);
                           w.Log(L"Screenshot " + path);
                           return Result::Done;
                       }});
    m_Steps.push_back({L"choose エクスポート...", [this]() {
                           const HWND menu = system_windows::FindPopupMenu();
                           if (menu == nullptr) return Fail(L"the menu closed");
                           // Index 1 is the export item, as checked when the menu opened. The save
                           // dialog it leads to is awaited in the next step.
                           system_windows::ChooseMenuItem(menu, 1);
                           return Result::Done;
                       }});
    m_Steps.push_back({L"save as Matroska chapters", [&w, this]() {
                           const HWND save = system_windows::FindSaveDialog(w.SelectDialog());
                           if (save == nullptr) return Result::Wait;
                           // The name proposed, kept.
                           const std::wstring name = system_windows::SaveDialogName(save);
                           // The name is read first, while the dialog is still there to ask.
                           // Answering before the comparison means that a wrong name fails the
                           // tour without leaving a modal dialog waiting for input.
                           system_windows::AnswerSaveDialog(save, tour::kExportType, name);
                           if (name != RecordingName(w.Playback().FileName()))
                               return Fail(L"the save dialog proposes another name: " + name);
                           // Where the dialog starts: the chapter file's folder.
                           m_ExportPath = w.ChapterFolder() + L"\\" + name + tour::kExportExtension;
                           return Result::Done;
                       }});
    m_Steps.push_back({L"the export is written", [&w, this]() {
                           // Both conditions are needed: the file is read only after the dialog
                           // has gone and the file is there.
                           if (system_windows::FindSaveDialog(w.SelectDialog()) != nullptr ||
                               !::PathFileExistsW(m_ExportPath.c_str()))
                               return Result::Wait;
                           const std::string xml = ReadUtf8(m_ExportPath);
                           for (size_t i = 0; i < tour::kChapterCount; ++i) {
                               // The title is searched for as it stands, so script titles should
                               // have no characters that XML escapes: a title with & written as
                               // &amp; would not be found.
                               const std::string title = "<ChapterString>" +
                                                         Utf8(tour::kChapters[i].Title) +
                                                         "</ChapterString>";
                               if (xml.find(title) == std::string::npos)
                                   return Fail(L"the export lacks a chapter: " + m_ExportPath);
                           }
                           w.Log(L"Chapters exported: " + m_ExportPath);
                           return Result::Done;
                       }});
}

// The window comes as a function because the list is built before the plug-in's dialogs exist; the
// handle is asked for when the step runs. With no folder given, no steps are queued at all.
void CTour::AddShotSteps(const std::wstring &name, const std::function<HWND()> &window) {
    if (m_ShotFolder.empty()) return;
    m_Steps.push_back({L"bring " + name + L" to the front", [window]() {
                           const HWND hwnd = window();
                           ::SetForegroundWindow(hwnd);
                           ::RedrawWindow(hwnd, nullptr, nullptr,
                                          RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN |
                                              RDW_UPDATENOW);
                           return Result::Done;
                       }});
    m_Steps.push_back({L"take " + name, [this, name, window]() {
                           // Two waits, about 300 ms, between the redraw and the picture.
                           if (m_Waits < 2) return Result::Wait;  // let everything paint
                           const std::wstring path = m_ShotFolder + L"\\" + name;
                           if (!SaveWindowBitmap(window(), path))
                               return Fail(L"the screenshot could not be written: " + path);
                           m_Window.Log(L"Screenshot " + path);
                           return Result::Done;
                       }});
}

// Expects the step before it to have stored the driver's seek count in m_SeeksBefore and then
// caused the seek. The chapter's position is worked out only when the step runs, as m_Added is
// still empty while the list is built.
void CTour::AddSeekWait(const std::wstring &name, size_t chapter) {
    CSandboxWindow &w = m_Window;
    m_Steps.push_back({name, [&w, this, chapter]() {
                           // A higher count means that a new request has come in. If there were
                           // several, the latest is the one judged.
                           if (w.Driver().SeekCount() <= m_SeeksBefore) return Result::Wait;
                           CFakeDriver::SeekRequest request = {};
                           w.Driver().LastSeek(request);
                           const ULONGLONG target =
                               (static_cast<ULONGLONG>(request.PosHigh) << 32) | request.PosLow;
                           if (request.Action != CFakeDriver::ACTION_SEEK ||
                               target != ChapterPosition(chapter))
                               return Fail(L"the seek went to another position");
                           return Result::Done;
                       }});
}

void CTour::Tick() {
    // A timer message may still arrive after Finish has run.
    if (m_fFinished) return;
    // The unsigned difference stays right when GetTickCount wraps: from 0xFFFFFF00 to 0x100 is 512
    // ms.
    if (::GetTickCount() - m_StartTick > kTourLimitMs) {
        m_Failure = L"the tour took too long";
        Finish(false);
        return;
    }
    // Reached on the tick after the last step was done, so an empty list would complete at once.
    if (m_Next >= m_Steps.size()) {
        Finish(true);
        return;
    }
    const Step &step = m_Steps[m_Next];
    // m_Next moves on only after Run returns. A step that ran a message loop would be entered
    // again by the next tick, which is why steps that open a menu or a modal dialog post a message
    // and return.
    const Result result = step.Run();
    if (result == Result::Wait) {
        // The 61st Wait in a row is not returned here but falls through to the failure below,
        // since it is not Done either.
        if (++m_Waits <= kMaxWaits) return;
        m_Failure = L"gave up waiting";
    }
    if (result != Result::Done) {
        // Gives the report both parts, for example "open the edit dialog: the edit dialog did not
        // show".
        m_Failure = step.Name + L": " + m_Failure;
        Finish(false);
        return;
    }
    // The count is per step, so a slow step does not shorten the patience for the next one.
    m_Waits = 0;
    ++m_Next;
}

void CTour::Finish(bool completed) {
    // The first ending counts; a later Abort can no longer change the report or the exit code.
    if (m_fFinished) return;
    m_fFinished = true;
    // A menu of the plug-in's still up runs its loop inside the plug-in's
    // code: closed first, so that the plug-in is not unloaded under it.
    const HWND menu = system_windows::FindPopupMenu();
    if (menu != nullptr) system_windows::ChooseMenuItem(menu, -1);
    m_Window.SetTicker(0, nullptr);
    m_Window.Log(completed ? std::wstring(L"The tour completed")
                           : L"The tour failed: " + m_Failure);
    // Follows the final log line, because the report copies the window's log and should end with
    // the outcome.
    WriteReport(completed);
    // Comes last, as it ends the message loop. The code is 0 for a completed tour and 1 for a
    // failed or aborted one.
    m_Window.Close(completed ? 0 : 1);
}

// Writes UTF-8 lines: the log, then low position, high position and time for the chapters added,
// as in "chapter 1880000 0 12345", and finally "completed" or "failed" with the reason.
void CTour::WriteReport(bool completed) const {
    std::string text;
    for (const std::wstring &line : m_Window.LogLines()) text += "log " + Utf8(line) + "\n";
    for (const Added &added : m_Added) {
        text += "chapter " + std::to_string(added.PosLow) + " " + std::to_string(added.PosHigh) +
                " " + std::to_string(added.Time) + "\n";
    }
    // A prefix of their own lets a reader tell the second recording's chapter from those of the
    // first.
    for (const Added &added : m_CommandAdded) {
        text += "command-chapter " + std::to_string(added.PosLow) + " " +
                std::to_string(added.PosHigh) + " " + std::to_string(added.Time) + "\n";
    }
    text += completed ? std::string("completed\n") : "failed " + Utf8(m_Failure) + "\n";
    win::unique_hfile file(::CreateFileW(m_ReportPath.c_str(), GENERIC_WRITE, 0, nullptr,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Without a file the tour still ends normally, and the exit code is then the only result.
    if (!file) return;
    DWORD written = 0;
    ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
