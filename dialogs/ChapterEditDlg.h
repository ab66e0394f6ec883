// The modeless dialog in which the user adds, deletes, retitles and saves the
// chapters of the file being played, working on copies held by its list.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <memory>

#include "dialogs/ChapterDialog.h"

class CChapterEditDlg : public CChapterDialog, private CImportReceiver {
public:
    explicit CChapterEditDlg(CDialogOwner *pOwner = nullptr);

    void AddPlayingPoint(const CChapterInfo &chapter) override;
    // Closing cancels an import under way.
    void Hide() override;
    // An import is under way: started, not yet ended or cancelled.
    bool IsImporting() const { return m_pImport != nullptr; }
    // Its list holds the user's unsaved work, which no write of another
    // program may drop: it reads its file when it is shown, and only then.
    void CatchUp() override {}
    bool HoldsEditsOf(const std::wstring &chapterFile) const override;

private:
    BOOL OnInitDialog() override;
    INT_PTR HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnEnterKey(HWND focus) override;
    void PressButton(HWND button);
    // Puts the default button's frame back on the default button.
    void FrameDefaultButton();
    INT_PTR OnNotify(const NMHDR *pHeader);
    INT_PTR OnCommand(int id);

    void OnSave();
    // A chapter file that could not be read is said to be so as the dialog
    // shows.
    void OnShown() override;
    bool TakesImports() const override { return true; }
    // Starts mapping the list's times in the recording shown, in the
    // background, with its progress and 中止 shown; ImportDone puts its
    // chapters in the list, unsaved, or says why it could not. A second
    // import cancels the first.
    void ImportFile(const std::wstring &listPath) override;
    void ImportDone(const std::wstring &listPath, bool read, const CImportedChapters &imported,
                    const CProblem &problem) override;
    // 中止: nothing of the import reaches the list.
    void CancelImport();
    void ShowProgress(bool show);
    void UpdateProgress();
    void OnDropFiles(HDROP hDrop);
    void OnAdd();
    // Puts the chapter in the list after every chapter at its position and
    // selects it.
    void InsertChapter(const CChapterInfo &chapter);
    void OnDelete();
    void OnSetTitle();
    void OnItemChanged();

    std::shared_ptr<CJobState> m_pImport;
};
