// The modeless dialog in which the user adds, deletes, retitles and saves the
// chapters of the file being played, working on copies held by its list.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include "dialogs/ChapterDialog.h"

class CChapterEditDlg : public CChapterDialog {
public:
    CChapterEditDlg();

    void AddPlayingPoint(const CChapterInfo &chapter) override;
    // Its list holds the user's unsaved work, which no write of another
    // program may drop: it reads its file when it is shown, and only then.
    void CatchUp() override {}

    static CDialogOwner *s_pOwner;

private:
    BOOL OnInitDialog() override;
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnEnterKey(HWND focus) override;
    void PressButton(HWND button);
    INT_PTR OnNotify(const NMHDR *pHeader);
    INT_PTR OnCommand(int id);

    void OnSave();
    bool TakesImports() const override { return true; }
    // Maps the list's times in the recording shown and puts its chapters in
    // the list, unsaved; says why when it cannot.
    void ImportFile(const std::wstring &listPath) override;
    void OnDropFiles(HDROP hDrop);
    void OnAdd();
    // Puts the chapter in the list after every chapter at its position and
    // selects it.
    void InsertChapter(const CChapterInfo &chapter);
    void OnDelete();
    void OnSetTitle();
    void OnItemChanged();
};
