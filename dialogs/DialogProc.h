// The dialog procedure shared by both dialogs: it binds the object passed as
// the creation parameter on WM_INITDIALOG, keeps it in the window's user data
// until WM_DESTROY, answers FALSE while none is bound, and forwards every
// other message to the object. No C++ exception leaves it for the host.
#pragma once

#include <windows.h>

#include "plugin/Boundary.h"

template <class T>
INT_PTR BoundDialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallGuarded<INT_PTR>(FALSE, [&]() -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            T *pThis = reinterpret_cast<T *>(lParam);
            if (pThis == nullptr) return FALSE;
            pThis->m_hDlg.reset(hDlg);
            ::SetWindowLongPtrW(hDlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pThis));
            return pThis->OnInitDialog(hDlg);
        }
        T *pThis = reinterpret_cast<T *>(::GetWindowLongPtrW(hDlg, GWLP_USERDATA));
        if (pThis == nullptr) return FALSE;
        if (msg == WM_DESTROY) {
            pThis->OnDestroy();
            ::SetWindowLongPtrW(hDlg, GWLP_USERDATA, 0);
            pThis->m_hDlg.release();
            return TRUE;
        }
        return pThis->HandleMessage(msg, wParam, lParam);
    });
}
