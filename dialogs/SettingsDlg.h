// The plug-in's settings dialog, modal, for the host's settings event.
#pragma once

#include <windows.h>

#include "settings/PluginSettings.h"

class CSettingsDlg {
public:
    // Shows settings for the user to change; true, with settings changed,
    // when the user pressed OK; false for キャンセル or when the dialog
    // could not be shown. The plug-in that asked may have been finalised
    // when it returns: nothing of it is touched here.
    static bool Show(HINSTANCE module, HWND hwndOwner, CPluginSettings &settings);

private:
    explicit CSettingsDlg(CPluginSettings &settings) : m_Settings(settings) {}
    static INT_PTR CALLBACK DialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
    void OnInit(HWND hDlg);
    // False, after saying why, when a name cannot be a file name.
    bool OnOk(HWND hDlg);

    CPluginSettings &m_Settings;
};
