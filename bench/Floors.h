// The floors that the benchmarks set beside their figures: what the platform
// itself needs for the same work.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "chapter/ChapterData.h"
#include "dialogs/ChapterListView.h"
#include "link/Tavrel.h"

namespace bench {

// Where a floor's pass leaves its result, so that the pass is not left out.
inline volatile unsigned g_Sum;

// The floor of reading a file: all of it in one ReadFile, and one pass over
// its bytes.
inline void ReadAndPass(const std::wstring &path) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size = {};
    ::GetFileSizeEx(file, &size);
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[static_cast<size_t>(size.QuadPart)]);
    DWORD read = 0;
    ::ReadFile(file, bytes.get(), static_cast<DWORD>(size.QuadPart), &read, nullptr);
    ::CloseHandle(file);
    unsigned sum = 0;
    for (DWORD i = 0; i < read; ++i) sum += bytes[i];
    g_Sum = sum;
}

// The parent of the bare list answers LVN_DELETEALLITEMS, so the list's
// clear sends no notification per item: the least the list view can do.
inline LRESULT CALLBACK BareParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR *>(lParam)->code == LVN_DELETEALLITEMS)
        return TRUE;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A hidden two-column report list view in a hidden parent of its own, and
// the rows of a chapter list as the dialogs show them.
class CBareList {
public:
    CBareList() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = BareParentProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"BenchBareParent";
        ::RegisterClassW(&wc);
        m_hParent = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                      nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        m_hList =
            ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0,
                              380, 280, m_hParent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        for (int i = 0; i < 2; ++i) {
            LVCOLUMNW column = {};
            column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
            column.cx = 100;
            column.pszText = const_cast<WCHAR *>(i == 0 ? L"Time" : L"Title");
            column.iSubItem = i;
            ::SendMessageW(m_hList, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
        }
    }
    ~CBareList() { ::DestroyWindow(m_hParent); }
    CBareList(const CBareList &) = delete;
    CBareList &operator=(const CBareList &) = delete;

    void SetRows(const CChapterData &chapters) {
        m_Times.clear();
        m_Titles.clear();
        for (DWORD i = 0; i < chapters.GetCount(); ++i) {
            CChapterInfo chapter;
            chapters.GetAt(static_cast<int>(i), chapter);
            std::wstring time;
            FormatTime(chapter.m_Time, time);
            m_Times.push_back(time);
            m_Titles.push_back(chapter.m_Text);
        }
    }
    void Fill() { FillInto(m_hList); }
    // The same rows into another list, as bare: texts only, redraw off.
    void FillInto(HWND hList) const {
        ::SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
        for (size_t i = 0; i < m_Times.size(); ++i) {
            LVITEMW item = {};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(i);
            item.pszText = const_cast<WCHAR *>(m_Times[i].c_str());
            ::SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            item.iSubItem = 1;
            item.pszText = const_cast<WCHAR *>(m_Titles[i].c_str());
            ::SendMessageW(hList, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        ::SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
    }
    // The parent shown with its list, empty, and painted; or hidden.
    void Show(bool show) {
        ::ShowWindow(m_hList, show ? SW_SHOW : SW_HIDE);
        ::ShowWindow(m_hParent, show ? SW_SHOW : SW_HIDE);
    }
    void Clear() { ::SendMessageW(m_hList, LVM_DELETEALLITEMS, 0, 0); }

private:
    HWND m_hParent;
    HWND m_hList;
    std::vector<std::wstring> m_Times, m_Titles;
};

// The driver's mutex held three times and its event set, as a command with
// an unchanged file name does.
class CDriverHolds {
public:
    explicit CDriverHolds(DWORD processId)
        : m_hMutex(
              ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE,
                           tavrel::FormatObjectName(tavrel::MUTEX_BASE_NAME, processId).c_str())),
          m_hEvent(
              ::OpenEventW(EVENT_MODIFY_STATE, FALSE,
                           tavrel::FormatObjectName(tavrel::EVENT_BASE_NAME, processId).c_str())) {}
    ~CDriverHolds() {
        if (m_hMutex) ::CloseHandle(m_hMutex);
        if (m_hEvent) ::CloseHandle(m_hEvent);
    }
    CDriverHolds(const CDriverHolds &) = delete;
    CDriverHolds &operator=(const CDriverHolds &) = delete;

    bool Ok() const { return m_hMutex != nullptr && m_hEvent != nullptr; }
    void Run() const {
        for (int i = 0; i < 3; ++i) {
            ::WaitForSingleObject(m_hMutex, INFINITE);
            if (i == 2) ::SetEvent(m_hEvent);
            ::ReleaseMutex(m_hMutex);
        }
    }

private:
    HANDLE m_hMutex;
    HANDLE m_hEvent;
};

}  // namespace bench
