// While it lives, every message box that one of the given windows owns on
// this thread is recorded and closed with its OK button, so the code under
// test never waits in the box's modal loop.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

class CMessageBoxCatcher {
public:
    explicit CMessageBoxCatcher(std::vector<HWND> owners = std::vector<HWND>());
    virtual ~CMessageBoxCatcher();
    CMessageBoxCatcher(const CMessageBoxCatcher &) = delete;
    CMessageBoxCatcher &operator=(const CMessageBoxCatcher &) = delete;

    // The windows whose message boxes count.
    void SetOwners(std::vector<HWND> owners) { m_Owners = std::move(owners); }

    int Count() const { return m_Count; }
    // Of the last box caught.
    const std::wstring &Caption() const { return m_Caption; }
    const std::wstring &Text() const { return m_Text; }
    // Whether its owner was still visible while the box was up.
    bool OwnerVisible() const { return m_OwnerVisible; }

private:
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    bool IsOwner(HWND hwnd) const;
    void Close(HWND box);

    std::vector<HWND> m_Owners;
    HHOOK m_hHook;
    HWND m_hReceiver;
    int m_Count;
    bool m_OwnerVisible;
    std::wstring m_Caption;
    std::wstring m_Text;
    static CMessageBoxCatcher *s_pActive;
};

}  // namespace testing_support
