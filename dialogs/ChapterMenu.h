// The context menu of both dialogs' chapter lists: 「チャプターをコピー」 puts the
// list's text form on the clipboard, 「エクスポート...」 writes the list to a file
// in a chapter format that video tools read, and in the edit dialog
// 「インポート...」 reads a chapter list that another tool wrote. It opens on a right click, on
// Shift+F10 and on the menu key, and works on the list as the dialog shows
// it, unsaved changes included.
#pragma once

#include <windows.h>

#include <string>

#include "chapter/ChapterExport.h"
#include "commands/DialogOwner.h"
#include "dialogs/ChapterListView.h"

// Where an export goes and an import comes from: the system's save and open
// dialogs, or, in tests, a stand-in.
class CExportFileChooser {
public:
    virtual ~CExportFileChooser() {}
    // Asks for the file to write, starting in folder with name proposed.
    // False when the user cancels.
    virtual bool Choose(HWND hOwner, const std::wstring &folder, const std::wstring &name,
                        std::wstring &path, ExportFormat &format) = 0;
    // Asks for a chapter list to read, starting in folder. False when the
    // user cancels.
    virtual bool ChooseList(HWND /*hOwner*/, const std::wstring & /*folder*/,
                            std::wstring & /*path*/) {
        return false;
    }
};

class CChapterMenu {
public:
    // The menu's items, as TrackPopupMenu returns them.
    enum { kCopy = 1, kExport = 2, kImport = 3 };

    // Opens the menu for the dialog's list and carries out the item chosen.
    // point is WM_CONTEXTMENU's: screen coordinates, or -1, -1 from the
    // keyboard, which puts the menu below the selected item. chapterFile is
    // the file the list was loaded from: its folder is where the save dialog
    // starts and its name the name proposed. Nothing of the dialog is touched
    // once the menu is up: while it and the save dialog run their own message
    // loops, the host may switch the plug-in off. ownerOf gives the owner of
    // the dialog whose window hDlg is, asked when the export is written:
    // none once that window is gone. With pListPath, the menu has 「インポート...」;
    // true when the user chose a chapter list for it, whose path is then in
    // *pListPath: the dialog, if its window is still there, takes it in.
    static bool Open(HWND hDlg, const CChapterListView &list, const std::wstring &chapterFile,
                     CDialogOwner *(*ownerOf)(HWND hDlg), LPARAM point, std::wstring *pListPath);
    // Closes the menu that is up for hDlg, if one is, with nothing chosen:
    // the system leaves a menu up when its owner hides.
    static void CloseFor(HWND hDlg);

    // The file choice; null means the system's save dialog.
    static CExportFileChooser *s_pFileChooser;

private:
    // The dialog whose menu is up, or null.
    static HWND s_hTracking;
};
