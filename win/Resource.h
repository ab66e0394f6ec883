// Move-only owners for Win32 handles, views and windows, in the shape of
// WIL's unique_any: one template, and each kind of handle given once as its
// type, the function that releases it and its empty value. Each owner starts
// empty, releases what it holds in reset() and its destructor, and is empty
// again afterwards. reset() releases first and stores the new value after, so
// a release that calls back into its owner (DestroyWindow sending WM_DESTROY
// to a dialog that empties its list and then calls release()) still finds the
// window it is destroying.
#pragma once

#include <windows.h>

namespace win {

// Close is called with the value held; empty is the value that holds
// nothing, as an integer, since INVALID_HANDLE_VALUE is no constant
// expression.
template <typename T, auto Close, INT_PTR Empty = 0>
class unique_any {
public:
    typedef T pointer;

    static pointer empty() noexcept { return reinterpret_cast<pointer>(Empty); }

    unique_any() noexcept : m_value(empty()) {}
    explicit unique_any(pointer value) noexcept : m_value(value) {}
    unique_any(unique_any &&other) noexcept : m_value(other.release()) {}
    unique_any &operator=(unique_any &&other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~unique_any() { reset(); }

    pointer get() const noexcept { return m_value; }
    bool is_valid() const noexcept { return m_value != empty(); }
    explicit operator bool() const noexcept { return is_valid(); }

    void reset(pointer value = empty()) noexcept {
        if (m_value != empty() && m_value != value) Close(m_value);
        m_value = value;
    }
    pointer release() noexcept {
        const pointer old = m_value;
        m_value = empty();
        return old;
    }

    unique_any(const unique_any &) = delete;
    unique_any &operator=(const unique_any &) = delete;

private:
    pointer m_value;
};

typedef unique_any<HANDLE, ::CloseHandle> unique_handle;
// CreateFileW and CreateFileMappingW's historical empty value.
typedef unique_any<HANDLE, ::CloseHandle, -1> unique_hfile;
typedef unique_any<void *, ::UnmapViewOfFile> unique_view;
typedef unique_any<HWND, ::DestroyWindow> unique_window;
// SetWindowsHookExW's hooks.
typedef unique_any<HHOOK, ::UnhookWindowsHookEx> unique_hook;
typedef unique_any<HMENU, ::DestroyMenu> unique_menu;
// Global memory not yet handed to the clipboard, which then owns it.
typedef unique_any<HGLOBAL, ::GlobalFree> unique_hglobal;
typedef unique_any<HMODULE, ::FreeLibrary> unique_module;
typedef unique_any<HGDIOBJ, ::DeleteObject> unique_gdiobj;
typedef unique_any<HDC, ::DeleteDC> unique_memdc;
typedef unique_any<HACCEL, ::DestroyAcceleratorTable> unique_accel;

}  // namespace win
