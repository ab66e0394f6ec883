// Records the WM_NOTIFY codes that a window is sent on this thread while the
// catcher lives, as the window's procedure receives them.
#pragma once

#include <windows.h>

#include <map>

namespace testing_support {

class CNotifyCatcher {
public:
    explicit CNotifyCatcher(HWND target);
    virtual ~CNotifyCatcher();
    CNotifyCatcher(const CNotifyCatcher &) = delete;
    CNotifyCatcher &operator=(const CNotifyCatcher &) = delete;

    // How many notifications of this code reached the target.
    int Count(UINT code) const;
    void Reset() { m_Counts.clear(); }

private:
    static LRESULT CALLBACK OnCall(int code, WPARAM wParam, LPARAM lParam);

    static CNotifyCatcher *s_pActive;
    HWND m_Target;
    HHOOK m_hHook;
    std::map<UINT, int> m_Counts;
};

}  // namespace testing_support
