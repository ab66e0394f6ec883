// Says what the pickup of a list beside the recording could not do, in one
// modeless window owned by the host's main window. No modal loop runs on the
// host's thread for it, so no notice ever returns into a plug-in that the
// host finalised and freed meanwhile: the plug-in destroys the window when it
// goes. A notice that comes while the window is up joins it, below the
// others, so that however many recordings are played one after another, one
// window lists what happened.
#pragma once

#include <windows.h>

#include <string>

#include "pickup/PickupNotice.h"
#include "win/Resource.h"

class CPickupNoticeBox : public CPickupNotice {
public:
    CPickupNoticeBox() = default;
    ~CPickupNoticeBox() override { Close(); }
    CPickupNoticeBox(const CPickupNoticeBox &) = delete;
    CPickupNoticeBox &operator=(const CPickupNoticeBox &) = delete;

    // The module with the window's template, and the window that owns it.
    void SetModule(HINSTANCE module) { m_hModule = module; }
    void SetOwner(HWND hwndOwner) { m_hwndOwner = hwndOwner; }
    void ListNotTaken(const std::wstring &listPath, const CProblem &problem) override;
    void ChaptersNotSaved(const std::wstring &chapterFile, const CProblem &problem) override;
    void ListLeftOut(const std::wstring &listPath, const std::wstring &chapterFile) override;
    // The window goes, with what it said.
    void Close();

    HWND Window() const { return m_hwnd.get(); }
    // The notices the window holds now, and its text.
    int Count() const { return m_Count; }
    const std::wstring &Text() const { return m_Text; }
    const std::wstring &Last() const { return m_Last; }

private:
    static INT_PTR CALLBACK DialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
    bool Open();
    void Say(const std::wstring &text);

    HINSTANCE m_hModule = nullptr;
    HWND m_hwndOwner = nullptr;
    win::unique_window m_hwnd;
    int m_Count = 0;
    std::wstring m_Text;
    std::wstring m_Last;
};
