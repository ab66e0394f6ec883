// What the edit and the select dialog share: a modeless window made from a
// dialog template, bound to its object by one dialog procedure, with the
// chapter list in it. In the shape of the classic StaticDialog: the static
// procedure binds the object passed as the creation parameter on
// WM_INITDIALOG, keeps it in the window's user data until WM_DESTROY, answers
// FALSE while none is bound, and forwards every other message to the object.
// No C++ exception leaves it for the host.
#pragma once

#include <windows.h>

#include <string>

#include "commands/ChapterView.h"
#include "commands/DialogOwner.h"
#include "dialogs/ChapterListView.h"
#include "win/FileStamp.h"
#include "win/Resource.h"

class CChapterDialog : public CChapterView {
public:
    ~CChapterDialog() override;
    CChapterDialog(const CChapterDialog &) = delete;
    CChapterDialog &operator=(const CChapterDialog &) = delete;

    // Creates the window from the dialog's template in module, hidden and
    // owned by hwndOwner. False when there is no window afterwards.
    bool Create(HINSTANCE module, HWND hwndOwner);
    HWND GetHandle() const { return m_hDlg.get(); }
    // The commands that read and write what the dialog shows; none: nothing
    // is read, saved, exported or imported.
    void SetOwner(CDialogOwner *pOwner) { m_pOwner = pOwner; }
    bool IsVisible() const override;
    void DestroyWindow() { m_hDlg.reset(); }

    // Drops the list, fills it with the chapters that the owner reads from
    // m_FilePath when there is one, names m_Recording in the caption, shows
    // the window and gives the focus to the control that last had it, or
    // else the list.
    void Show();
    // Show for the chapters of recording, kept in chapterFile.
    void ShowRecording(const std::wstring &recording, const std::wstring &chapterFile) override;
    // Drops the list and hides the window.
    void Hide() override;
    bool Shows(const std::wstring &recording) const override;
    // Only the edit dialog adds chapters.
    void AddPlayingPoint(const CChapterInfo & /*chapter*/) override {}
    void ChaptersChanged(const std::wstring &chapterFile) override;
    void CatchUp() override;
    void ShowAddFailed(HWND owner, const CProblem &problem) override;
    void SkipRuleChanged() override { m_ListView.SkipRuleChanged(); }

    // A key message meant for this dialog, handled as the dialog manager
    // handles it, but for Enter as OnEnterKey decides. True when used up.
    bool TranslateKey(MSG &msg);

    // The procedure that Create gives the dialog manager.
    static INT_PTR CALLBACK DialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

    // The recording shown, and its chapter file.
    std::wstring m_Recording;
    std::wstring m_FilePath;
    CChapterListView m_ListView;

protected:
    CChapterDialog(int templateId, CDialogOwner *pOwner, int listId, int setButtonId);

    CDialogOwner *Owner() const { return m_pOwner; }
    // Asks the owner to seek to the selected chapter, in the recording shown.
    void JumpToSelected();
    // Says that the driver plays another recording than the one shown, so
    // what the user asked for cannot be done: text, then the recording.
    // Nothing of this object is touched once the box has returned.
    void SayNotPlayed(const WCHAR *text);

    // Called with the object bound and the list found, after the columns
    // are set up; its result is the answer to WM_INITDIALOG. FALSE: the
    // dialog manager then gives no control the focus. A TRUE would focus
    // the first control of the hidden window and make it the active one,
    // taking the keys from the host.
    virtual BOOL OnInitDialog() { return FALSE; }
    // Enter pressed with the focus on focus (this dialog or one of its
    // controls: the window the key was sent to). True when handled here; false leaves it to the
    // dialog manager, which gives the default button's command.
    virtual bool OnEnterKey(HWND /*focus*/) { return false; }
    virtual INT_PTR HandleMessage(UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
        return FALSE;
    }
    // Whether the list's menu offers 「インポート...」, and what it does.
    virtual bool TakesImports() const { return false; }
    virtual void ImportFile(const std::wstring & /*listPath*/) {}
    // Why the chapter file could not be read whole when the list was last
    // read from it (kNone when it was): the list then holds none of its
    // chapters, and a save would replace them with nothing.
    const CProblem &ReadProblem() const { return m_ReadProblem; }
    // Called when Show has shown the window.
    virtual void OnShown() {}
    // The object bound to a dialog window; null once the window is gone.
    static CChapterDialog *FromWindow(HWND hDlg);
    // The owner of the dialog whose window that is, while it is there.
    static CDialogOwner *LiveOwner(HWND hDlg);

    win::unique_window m_hDlg;

private:
    BOOL Bind(HWND hDlg);
    BOOL OnContextMenu(HWND hWindow, LPARAM point);
    bool OnListKey(const NMHDR *pHeader);
    // Opens the list's context menu; nothing of this object is touched
    // after it but through the window, while that is still bound.
    void OpenMenu(LPARAM point);
    void Unbind();
    // Drops the list and fills it with what m_FilePath holds now; refresh:
    // as a new version of the chapters shown (RefillList).
    void ReadList(bool refresh = false);
    void RememberFocus();
    void TakeFocus();
    void NameRecording();

    int m_TemplateId;
    // The template's caption, which the recording's name goes before.
    std::wstring m_Caption;
    // The chapter file as it was when the list was read from it.
    CFileStamp m_ReadStamp;
    CProblem m_ReadProblem;
    HWND m_hwndLastFocus;
    CDialogOwner *m_pOwner;
    // The menu key opened the menu and its WM_CONTEXTMENU may follow.
    bool m_fMenuKeyEcho;
};
