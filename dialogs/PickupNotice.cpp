/*
 * Collects the pickup's notices in one modeless window instead of a box for each. The three entry
 * points make their text and pass it to Say, which opens the window for the first notice and
 * appends the later ones. The handle, the count and the texts describe the window now open, and
 * are cleared together when it goes.
 */
#include "dialogs/PickupNotice.h"

#include "dialogs/Messages.h"
#include "res/resource.h"
#include "win/Boundary.h"

namespace {

const WCHAR kBetweenNotices[] = L"\r\n\r\n";

}  // namespace

void CPickupNoticeBox::ListNotTaken(const std::wstring &listPath, const CProblem &problem) {
    Say(PickupFailedMessage(listPath, problem));
}

void CPickupNoticeBox::ChaptersNotSaved(const std::wstring &chapterFile, const CProblem &problem) {
    Say(PickupNotSavedMessage(chapterFile, problem));
}

void CPickupNoticeBox::ListLeftOut(const std::wstring &listPath, const std::wstring &chapterFile) {
    Say(PickupLeftOutMessage(listPath, chapterFile));
}

// The first notice shows the window and gives it the focus, as a message
// box would; later ones join it where it is, and it is scrolled to them.
void CPickupNoticeBox::Say(const std::wstring &text) {
    // Taken before Open, which fills m_hwnd. If the window cannot be made, the notice is dropped
    // before the text or the count changes.
    const bool fresh = !m_hwnd;
    if (fresh && !Open()) return;
    // The separator goes in front of each notice but the first: three notices have two between
    // them.
    m_Text += (m_Count > 0 ? kBetweenNotices : L"") + text;
    m_Last = text;
    ++m_Count;
    const HWND edit = ::GetDlgItem(m_hwnd.get(), IDC_NOTICE_TEXT);
    ::SetWindowTextW(edit, m_Text.c_str());
    // Setting the text puts the caret back at the start, so an empty selection at the end is
    // needed before scrolling to it.
    if (!fresh) {
        ::SendMessageW(edit, EM_SETSEL, m_Text.size(), m_Text.size());
        ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
        return;
    }
    ::ShowWindow(m_hwnd.get(), SW_SHOWNORMAL);
    ::SetFocus(::GetDlgItem(m_hwnd.get(), IDOK));
}

bool CPickupNoticeBox::Open() {
    ::CreateDialogParamW(m_hModule, MAKEINTRESOURCEW(IDD_NOTICE), m_hwndOwner, DialogProc,
                         reinterpret_cast<LPARAM>(this));
    // WM_INITDIALOG arrives inside CreateDialogParamW, so m_hwnd is already set here if the dialog
    // was made.
    return m_hwnd.is_valid();
}

void CPickupNoticeBox::Close() {
    m_hwnd.reset();
    m_Count = 0;
    m_Text.clear();
    m_Last.clear();
}

// OK, Escape through the close box, and WM_CLOSE all close it.
INT_PTR CALLBACK CPickupNoticeBox::DialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallGuarded<INT_PTR>(FALSE, [&]() -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            CPickupNoticeBox *pThis = reinterpret_cast<CPickupNoticeBox *>(lParam);
            pThis->m_hwnd.reset(hDlg);
            ::SetWindowLongPtrW(hDlg, GWLP_USERDATA, lParam);
            // FALSE keeps the dialog manager from setting the focus; Say does that once the window
            // is shown.
            return FALSE;
        }
        CPickupNoticeBox *pThis =
            reinterpret_cast<CPickupNoticeBox *>(::GetWindowLongPtrW(hDlg, GWLP_USERDATA));
        // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no object yet.
        if (pThis == nullptr) return FALSE;
        if (msg == WM_DESTROY) {
            ::SetWindowLongPtrW(hDlg, GWLP_USERDATA, 0);
            // Windows is already destroying the window, so the handle is given up, not destroyed
            // again. This path also serves when the owner's end takes the window along.
            pThis->m_hwnd.release();
            pThis->m_Count = 0;
            pThis->m_Text.clear();
            pThis->m_Last.clear();
            return TRUE;
        }
        const bool closing =
            (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) ||
            msg == WM_CLOSE;
        if (!closing) return FALSE;
        pThis->Close();
        return TRUE;
    });
}
