/*
 * Runs a modal dialog over a copy of the plug-in's settings and hands the copy back only when it
 * was confirmed and saved. Show passes its CSettingsDlg through DialogBoxParamW to DialogProc,
 * which keeps the pointer in the window's user data; OnInit then fills the controls. OK goes
 * through OnOk, which checks the list names, then the skip titles, then calls m_Save; a failure at
 * one of these steps warns and leaves the dialog open.
 */
#include "dialogs/SettingsDlg.h"

#include <string>
#include <vector>

#include "dialogs/Messages.h"
#include "res/resource.h"
#include "win/Boundary.h"
#include "win/ModuleHold.h"

namespace {

// The buffer has room for the terminator and is then cut to the count copied: for "abc" it is 4
// units, then 3. A missing or empty control gives an empty string.
std::wstring ItemText(HWND hDlg, int id) {
    const HWND item = ::GetDlgItem(hDlg, id);
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(item)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(::GetWindowTextW(item, &text[0], static_cast<int>(text.size()))));
    return text;
}

}  // namespace

bool CSettingsDlg::Show(HINSTANCE module, HWND hwndOwner, CPluginSettings &settings,
                        const Save &save) {
    CPluginSettings edited = settings;
    CSettingsDlg dialog(edited, save);
    // The host may finalise and free the plug-in while the dialog is up.
    win::CModuleHold hold;
    const INT_PTR result = ::DialogBoxParamW(module, MAKEINTRESOURCEW(IDD_SETTINGS), hwndOwner,
                                             DialogProc, reinterpret_cast<LPARAM>(&dialog));
    if (result != IDOK) return false;
    settings = edited;
    return true;
}

INT_PTR CALLBACK CSettingsDlg::DialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallGuarded<INT_PTR>(FALSE, [&]() -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            ::SetWindowLongPtrW(hDlg, GWLP_USERDATA, lParam);
            reinterpret_cast<CSettingsDlg *>(lParam)->OnInit(hDlg);
            return TRUE;
        }
        CSettingsDlg *pThis =
            reinterpret_cast<CSettingsDlg *>(::GetWindowLongPtrW(hDlg, GWLP_USERDATA));
        // Windows sends some messages, WM_SETFONT among them, before WM_INITDIALOG has stored the
        // pointer, so it can still be null here.
        if (pThis == nullptr || msg != WM_COMMAND) return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK:
            if (pThis->OnOk(hDlg)) ::EndDialog(hDlg, IDOK);
            return TRUE;
        case IDCANCEL:
            ::EndDialog(hDlg, IDCANCEL);
            return TRUE;
        // Replaces only the text in the field; nothing is saved until OK.
        case IDC_DEFAULT_NAMES:
            ::SetDlgItemTextW(hDlg, IDC_LIST_NAMES,
                              JoinListNames(CPluginSettings::DefaultListNames()).c_str());
            return TRUE;
        }
        return FALSE;
    });
}

void CSettingsDlg::OnInit(HWND hDlg) {
    ::CheckDlgButton(hDlg, IDC_PICKUP, m_Settings.m_fPickup ? BST_CHECKED : BST_UNCHECKED);
    ::SetDlgItemTextW(hDlg, IDC_LIST_NAMES, JoinListNames(m_Settings.m_ListNames).c_str());
    ::CheckDlgButton(hDlg, IDC_SKIP, m_Settings.m_fSkip ? BST_CHECKED : BST_UNCHECKED);
    ::SetDlgItemTextW(hDlg, IDC_SKIP_TITLES, JoinListNames(m_Settings.m_SkipTitles).c_str());
}

bool CSettingsDlg::ReadSkipTitles(HWND hDlg, std::vector<std::wstring> &titles) {
    std::wstring bad;
    if (SplitSkipTitles(ItemText(hDlg, IDC_SKIP_TITLES), titles, bad)) return true;
    // A rejected title that is valid by itself means there are too many; otherwise the title
    // itself is at fault.
    Warn(hDlg, IsSkipTitle(bad) ? TooManySkipTitlesMessage() : LongSkipTitleMessage(bad));
    ::SetFocus(::GetDlgItem(hDlg, IDC_SKIP_TITLES));
    return false;
}

bool CSettingsDlg::OnOk(HWND hDlg) {
    std::vector<std::wstring> names;
    std::wstring bad;
    if (!SplitListNames(ItemText(hDlg, IDC_LIST_NAMES), names, bad)) {
        Warn(hDlg, IsListName(bad) ? TooManyListNamesMessage() : BadListNameMessage(bad));
        ::SetFocus(::GetDlgItem(hDlg, IDC_LIST_NAMES));
        return false;
    }
    std::vector<std::wstring> titles;
    if (!ReadSkipTitles(hDlg, titles)) return false;
    // Starts from m_Settings so that a field without a control keeps its value.
    CPluginSettings edited = m_Settings;
    edited.m_fPickup = ::IsDlgButtonChecked(hDlg, IDC_PICKUP) == BST_CHECKED;
    edited.m_ListNames.swap(names);
    edited.m_fSkip = ::IsDlgButtonChecked(hDlg, IDC_SKIP) == BST_CHECKED;
    edited.m_SkipTitles.swap(titles);
    // Saved before the dialog goes, so that the user, told why it failed,
    // can try again with what was entered.
    const CProblem problem = m_Save(edited);
    if (problem) {
        Warn(hDlg, SettingsSaveFailedMessage(problem));
        return false;
    }
    // m_Settings is Show's copy, changed only after the save succeeded; Show passes it to the
    // caller once DialogBoxParamW returns IDOK.
    m_Settings = std::move(edited);
    return true;
}

void CSettingsDlg::Warn(HWND hDlg, const std::wstring &text) {
    ::MessageBoxW(hDlg, text.c_str(), kSettingsCaption, MB_OK | MB_ICONWARNING);
}
