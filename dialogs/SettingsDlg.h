// The plug-in's settings dialog, modal, for the host's settings event.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "report/Problem.h"
#include "settings/PluginSettings.h"

class CSettingsDlg {
public:
    // Keeps what the user confirmed; a problem (the file and the system's
    // error) when it could not.
    typedef std::function<CProblem(const CPluginSettings &)> Save;

    // Shows settings for the user to change; true, with settings changed,
    // when the user pressed OK and save kept them; false for キャンセル or
    // when the dialog could not be shown. A save that fails is said, and the
    // dialog stays up with what the user entered. The plug-in that asked may
    // have been finalised when it returns: nothing of it is touched here.
    static bool Show(HINSTANCE module, HWND hwndOwner, CPluginSettings &settings, const Save &save);

private:
    CSettingsDlg(CPluginSettings &settings, const Save &save)
        : m_Settings(settings),
          m_Save(save) {}
    static INT_PTR CALLBACK DialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
    void OnInit(HWND hDlg);
    // False, after saying why, when a name cannot be a file name or the
    // settings could not be saved.
    bool OnOk(HWND hDlg);
    // False, after saying why, when the skip titles cannot be kept.
    bool ReadSkipTitles(HWND hDlg, std::vector<std::wstring> &titles);
    void Warn(HWND hDlg, const std::wstring &text);

    CPluginSettings &m_Settings;
    const Save &m_Save;
};
