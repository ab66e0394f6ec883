// The plug-in's settings dialog, modal, for the host's settings event.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "settings/PluginSettings.h"

class CSettingsDlg {
public:
    // Shows settings for the user to change; true, with settings changed,
    // when the user pressed OK; false for キャンセル or when the dialog
    // could not be shown.
    static bool Show(HINSTANCE module, HWND hwndOwner, CPluginSettings &settings);

private:
    explicit CSettingsDlg(CPluginSettings &settings) : m_Settings(settings) {}
    static INT_PTR CALLBACK DialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
    void OnInit(HWND hDlg);
    // False, after saying why, when a name cannot be a file name.
    bool OnOk(HWND hDlg);
    // False, after saying why, when the titles cannot be kept.
    bool ReadSkipTitles(HWND hDlg, std::vector<std::wstring> &titles);

    CPluginSettings &m_Settings;
};
