/*
 * Shows a chapter list's context menu and carries out what the user picks: copying the chapters as
 * text, exporting them to a file, or choosing a list file to import. Open copies the chapters, the
 * file name and the caption before the menu appears, because the menu, and the file dialogs after
 * it, run message loops in which the dialog can change or close. From then on the code works on
 * those copies, and checks the dialog's window again before using it as an owner. Copy and export
 * are finished here; for an import the caller gets back just the chosen path.
 */
#include "dialogs/ChapterMenu.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlwapi.h>

#include <cstring>
#include <vector>

#include "dialogs/Messages.h"
#include "win/Resource.h"

namespace {

const WCHAR kCopyText[] = L"チャプターをコピー";
const WCHAR kExportText[] = L"エクスポート...";
const WCHAR kImportText[] = L"インポート...";

// The save dialog's file types, in the order of its filter index (from 1).
const WCHAR kFilter[] =
    L"OGM チャプター (*.txt)\0*.txt\0"
    L"FFmpeg メタデータ (*.txt)\0*.txt\0"
    L"Matroska チャプター XML (*.xml)\0*.xml\0";
// Runs parallel to the pairs in kFilter: a type added or moved there needs the same change here
// and in the index check in Choose.
const ExportFormat kFilterFormats[] = {ExportFormat::kOgm, ExportFormat::kFfMetadata,
                                       ExportFormat::kMatroska};
// The open dialog's: the reader finds the format from the content.
const WCHAR kListFilter[] =
    L"チャプターリスト (*.txt;*.xml;*.ffmeta;*.ffmetadata)\0*.txt;*.xml;*.ffmeta;*.ffmetadata\0"
    L"OGM チャプター (*.txt)\0*.txt\0"
    L"FFmpeg メタデータ (*.txt)\0*.txt\0"
    L"Matroska チャプター XML (*.xml)\0*.xml\0"
    L"すべてのファイル (*.*)\0*.*\0";
// Counted in WCHARs, with the terminating null included.
const DWORD kPathUnits = 32768;

// The classic file dialog's settings that the save and the open dialog
// share; the file name goes to and comes back in file.
OPENFILENAMEW FileDialog(HWND hOwner, const WCHAR *filter, std::vector<WCHAR> &file,
                         const std::wstring &folder, DWORD flags) {
    // The structure returned points into filter, file and folder, so the caller must keep them
    // alive, and file unresized, until the dialog has closed.
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = hOwner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | flags;
    return ofn;
}

class CSaveDialogChooser : public CExportFileChooser {
public:
    bool Choose(HWND hOwner, const std::wstring &folder, const std::wstring &name,
                std::wstring &path, ExportFormat &format) override {
        std::vector<WCHAR> file(kPathUnits, L'\0');
        ::lstrcpynW(file.data(), name.c_str(), kPathUnits);
        OPENFILENAMEW ofn = FileDialog(hOwner, kFilter, file, folder, OFN_OVERWRITEPROMPT);
        // With a default extension the dialog adds the chosen type's own to a
        // name typed without one.
        ofn.lpstrDefExt = L"txt";
        // False comes back for a cancel and for a dialog that failed alike; path and format then
        // keep the caller's values.
        if (!::GetSaveFileNameW(&ofn)) return false;
        // The filter index counts from 1 and the array from 0: index 3 gives kFilterFormats[2],
        // Matroska. An index outside 1 to 3 falls back to the first type.
        const DWORD index = ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= 3 ? ofn.nFilterIndex : 1;
        format = kFilterFormats[index - 1];
        path = file.data();
        return true;
    }
    bool ChooseList(HWND hOwner, const std::wstring &folder, std::wstring &path) override {
        std::vector<WCHAR> file(kPathUnits, L'\0');
        OPENFILENAMEW ofn = FileDialog(hOwner, kListFilter, file, folder, OFN_FILEMUSTEXIST);
        if (!::GetOpenFileNameW(&ofn)) return false;
        path = file.data();
        return true;
    }
};

// Closes the clipboard on every way out once it is open.
class CClipboard {
public:
    explicit CClipboard(HWND hOwner) : m_fOpen(::OpenClipboard(hOwner) != FALSE) {}
    virtual ~CClipboard() {
        if (m_fOpen) ::CloseClipboard();
    }
    CClipboard(const CClipboard &) = delete;
    CClipboard &operator=(const CClipboard &) = delete;
    bool IsOpen() const { return m_fOpen; }

private:
    bool m_fOpen;
};

bool PutOnClipboard(HWND hOwner, const std::wstring &text) {
    // The terminating null goes along, as CF_UNICODETEXT requires: 3 characters take (3 + 1) * 2 =
    // 8 bytes.
    const SIZE_T bytes = (text.size() + 1) * sizeof(WCHAR);
    win::unique_hglobal memory(::GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory) return false;
    void *pLocked = ::GlobalLock(memory.get());
    if (pLocked == nullptr) return false;
    std::memcpy(pLocked, text.c_str(), bytes);
    ::GlobalUnlock(memory.get());
    CClipboard clipboard(hOwner);
    // The text is already complete in its own memory here, so a failed allocation leaves the old
    // clipboard contents alone.
    if (!clipboard.IsOpen() || !::EmptyClipboard()) return false;
    if (::SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr) return false;
    // After a successful SetClipboardData the system owns the memory, and freeing it here would
    // destroy the clipboard's data. On the earlier returns the handle is still ours and is freed.
    memory.release();
    return true;
}

// The message box's owner: the dialog while its window is still there.
HWND LiveWindow(HWND hwnd) { return ::IsWindow(hwnd) ? hwnd : nullptr; }

std::wstring WindowText(HWND hwnd) {
    WCHAR text[256] = {};
    ::GetWindowTextW(hwnd, text, 256);
    return text;
}

void SayFailed(HWND hDlg, const std::wstring &caption, const std::wstring &text) {
    ::MessageBoxW(LiveWindow(hDlg), text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

// The chapter file's folder and its name without ".ini": the recording's
// name without its extension.
void SplitChapterFile(const std::wstring &chapterFile, std::wstring &folder, std::wstring &name) {
    folder.clear();
    name.clear();
    // Both results stay empty for a path that doesn't fit the MAX_PATH buffers of the shell
    // functions; the file dialog then opens without a suggested folder or name.
    if (chapterFile.empty() || chapterFile.size() >= MAX_PATH) return;
    WCHAR path[MAX_PATH] = {};
    ::lstrcpynW(path, chapterFile.c_str(), MAX_PATH);
    WCHAR base[MAX_PATH] = {};
    ::lstrcpynW(base, ::PathFindFileNameW(path), MAX_PATH);
    ::PathRemoveExtensionW(base);
    name = base;
    // D:\Rec\News.ini gives the folder D:\Rec and the name News; a bare file name has no folder
    // part to remove, and folder stays empty.
    if (::PathRemoveFileSpecW(path)) folder = path;
}

// The result may refer to the caller's own system object, so it must not outlive that.
CExportFileChooser &Chooser(CSaveDialogChooser &system) {
    return CChapterMenu::s_pFileChooser != nullptr ? *CChapterMenu::s_pFileChooser : system;
}

void Export(HWND hDlg, const CChapterData &chapters, const std::wstring &chapterFile,
            CDialogOwner *(*ownerOf)(HWND), const std::wstring &caption) {
    std::wstring folder, name;
    SplitChapterFile(chapterFile, folder, name);
    CSaveDialogChooser system;
    CExportFileChooser &chooser = Chooser(system);
    std::wstring path;
    ExportFormat format = ExportFormat::kOgm;
    if (!chooser.Choose(LiveWindow(hDlg), folder, name, path, format)) return;
    // The owner is asked for after the file dialog has closed, since the chapter dialog may have
    // lost it meanwhile. Without one the export counts as failed and the user is told, whereas a
    // cancel above ends silently.
    CDialogOwner *owner = ownerOf(hDlg);
    if (owner == nullptr || !owner->ExportChapters(chapters, format, path))
        SayFailed(hDlg, caption, ExportFailedMessage(path));
}

// Below the selected item from the keyboard, kept inside the list; the
// list's corner when nothing is selected.
POINT MenuPoint(HWND hList, int selected, LPARAM point) {
    // The casts to short keep the sign: on a monitor left of the primary one x can be negative,
    // and 0xFF9C must become -100, not 65436. The keyboard's lParam of -1 becomes (-1, -1) the
    // same way.
    POINT pt = {static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
    if (pt.x != -1 || pt.y != -1) return pt;
    RECT client = {};
    ::GetClientRect(hList, &client);
    pt.x = client.left;
    pt.y = client.top;
    RECT item = {};
    // LVM_GETITEMRECT reads from left which part of the row to measure, and then overwrites it
    // with the result.
    item.left = LVIR_BOUNDS;
    if (selected >= 0 &&
        ::SendMessageW(hList, LVM_GETITEMRECT, selected, reinterpret_cast<LPARAM>(&item))) {
        pt.x = item.left > client.left ? item.left : client.left;
        // A selected row may be scrolled out of sight: with a client area from 0 to 300, a bottom
        // of 420 becomes 300 and one of -20 becomes 0.
        pt.y = item.bottom < client.top      ? client.top
               : item.bottom > client.bottom ? client.bottom
                                             : item.bottom;
    }
    ::ClientToScreen(hList, &pt);
    return pt;
}

}  // namespace

CExportFileChooser *CChapterMenu::s_pFileChooser = nullptr;

// The dialog whose menu is being tracked, null while none is; CloseFor compares against it.
HWND CChapterMenu::s_hTracking = nullptr;

// EndMenu ends whichever menu the thread tracks: only this dialog's. (Wine 8
// names the menu's own window as the menu's owner in GetGUIThreadInfo.)
void CChapterMenu::CloseFor(HWND hDlg) {
    if (hDlg != nullptr && s_hTracking == hDlg) ::EndMenu();
}

// True means that a list file was chosen and its path is in pListPath; copy, export, a dismissed
// menu and failures all give false. A null pListPath leaves the import item out.
bool CChapterMenu::Open(HWND hDlg, const CChapterListView &list, const std::wstring &chapterFile,
                        CDialogOwner *(*ownerOf)(HWND), LPARAM point, std::wstring *pListPath) {
    const HWND hList = list.GetList();
    if (hList == nullptr) return false;
    // Everything the items need is taken now.
    CChapterData chapters;
    list.CopyChapters(chapters);
    const std::wstring file = chapterFile;
    const std::wstring caption = WindowText(hDlg);
    const POINT pt = MenuPoint(hList, list.GetSelectedItem(), point);

    win::unique_menu menu(::CreatePopupMenu());
    if (!menu) return false;
    const UINT state = chapters.GetCount() > 0 ? MF_ENABLED : MF_GRAYED;
    ::AppendMenuW(menu.get(), MF_STRING | state, kCopy, kCopyText);
    ::AppendMenuW(menu.get(), MF_STRING | state, kExport, kExportText);
    if (pListPath != nullptr) ::AppendMenuW(menu.get(), MF_STRING, kImport, kImportText);
    // Kept and put back, so that a menu opened while another is tracked doesn't erase the outer
    // one's entry.
    const HWND outer = s_hTracking;
    s_hTracking = hDlg;
    // With TPM_RETURNCMD the choice comes back as the return value instead of a WM_COMMAND to the
    // dialog; 0 means that nothing was chosen.
    const int chosen = static_cast<int>(
        ::TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                         pt.x, pt.y, 0, hDlg, nullptr));
    s_hTracking = outer;
    menu.reset();

    if (chosen == kCopy && !PutOnClipboard(LiveWindow(hDlg), ChapterText(chapters)))
        SayFailed(hDlg, caption, CopyFailedMessage());
    else if (chosen == kExport)
        Export(hDlg, chapters, file, ownerOf, caption);
    if (chosen != kImport || pListPath == nullptr) return false;
    std::wstring folder, name;
    // Just the folder is used here, as the starting place of the open dialog.
    SplitChapterFile(file, folder, name);
    CSaveDialogChooser system;
    return Chooser(system).ChooseList(LiveWindow(hDlg), folder, *pListPath);
}
