// Drives the real dialog windows the way the user and the list view do: by
// control ID, with the messages the controls themselves send.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "chapter/ChapterData.h"

namespace dialog_driver {

struct Row {
    std::wstring time;
    std::wstring title;
};

std::vector<Row> Rows(HWND hList);
int ItemCount(HWND hList);
int SelectedItem(HWND hList);
int FocusedItem(HWND hList);
// The chapter the item owns, or null.
const CChapterInfo *ItemChapter(HWND hList, int index);
// The positions of the items' chapters, in list order.
std::vector<ULONGLONG> Positions(HWND hList);
// Selects and focuses, so that the list sends its item-changed notifications.
void Select(HWND hList, int index);
// Takes away the selection of every item.
void ClearSelection(HWND hList);
// A left double click in the middle of the item, or in empty space past
// the items when index is -1.
void DoubleClick(HWND hList, int index);
void SingleClick(HWND hList, int index);

std::wstring Text(HWND hDlg, int id);
void SetText(HWND hDlg, int id, const std::wstring &text);
bool IsEnabled(HWND hDlg, int id);
// A push button's click as the button reports it to its dialog.
void Click(HWND hDlg, int id);
// The command a button would send, also while the button is disabled.
LRESULT Command(HWND hDlg, int id);
// A key press that goes through the dialog manager, as a host passing its
// keyboard input to the dialog does.
void PressKey(HWND hDlg, WPARAM key);
// The caption's close box.
void CloseBox(HWND hDlg);

SIZE WindowSize(HWND hwnd);
SIZE ClientSize(HWND hwnd);
// Resizes the window so that its client area is width x height.
void SetClientSize(HWND hwnd, int width, int height);

CChapterInfo Chapter(ULONGLONG position, DWORD time, const std::wstring &title);

// Finds a message box owned by owner while the code under test waits in it,
// records its caption and text, and closes it.
class CMessageBoxCatcher {
public:
    explicit CMessageBoxCatcher(HWND owner);
    virtual ~CMessageBoxCatcher();
    CMessageBoxCatcher(const CMessageBoxCatcher &) = delete;
    CMessageBoxCatcher &operator=(const CMessageBoxCatcher &) = delete;

    int Count() const { return m_Count; }
    const std::wstring &Caption() const { return m_Caption; }
    const std::wstring &Text() const { return m_Text; }
    // Whether the owner was still visible while the box was up.
    bool OwnerVisible() const { return m_OwnerVisible; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    static BOOL CALLBACK OnWindow(HWND hwnd, LPARAM lParam);

    HWND m_Owner;
    UINT_PTR m_Timer;
    int m_Count;
    bool m_OwnerVisible;
    std::wstring m_Caption;
    std::wstring m_Text;
    static CMessageBoxCatcher *s_pActive;
};

}  // namespace dialog_driver
