// Move-only owners for Win32 handles, views and windows. Each starts empty,
// releases what it holds in reset() and its destructor, and is empty again
// afterwards. reset() releases first and stores the new value after, so a
// release that calls back into its owner (DestroyWindow sending WM_DESTROY to
// a dialog that empties its list and then calls release()) still finds the
// window it is destroying.
#pragma once

#include <windows.h>

namespace win {

template <typename Traits>
class unique_any {
public:
    typedef typename Traits::type pointer;

    unique_any() : m_value(Traits::empty()) {}
    explicit unique_any(pointer value) : m_value(value) {}
    unique_any(unique_any &&other) : m_value(other.release()) {}
    unique_any &operator=(unique_any &&other) {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~unique_any() { reset(); }

    pointer get() const { return m_value; }
    bool is_valid() const { return m_value != Traits::empty(); }
    explicit operator bool() const { return is_valid(); }

    void reset(pointer value = Traits::empty()) {
        if (m_value != Traits::empty() && m_value != value) Traits::close(m_value);
        m_value = value;
    }
    pointer release() {
        pointer old = m_value;
        m_value = Traits::empty();
        return old;
    }

    unique_any(const unique_any &) = delete;
    unique_any &operator=(const unique_any &) = delete;

private:
    pointer m_value;
};

struct handle_traits {
    typedef HANDLE type;
    static type empty() { return nullptr; }
    static void close(type h) { ::CloseHandle(h); }
};

// CreateFileW and CreateFileMappingW's historical empty value.
struct invalid_handle_traits {
    typedef HANDLE type;
    static type empty() { return INVALID_HANDLE_VALUE; }
    static void close(type h) { ::CloseHandle(h); }
};

struct view_traits {
    typedef void *type;
    static type empty() { return nullptr; }
    static void close(type p) { ::UnmapViewOfFile(p); }
};

struct window_traits {
    typedef HWND type;
    static type empty() { return nullptr; }
    static void close(type h) { ::DestroyWindow(h); }
};

struct menu_traits {
    typedef HMENU type;
    static type empty() { return nullptr; }
    static void close(type h) { ::DestroyMenu(h); }
};

// Global memory not yet handed to the clipboard, which then owns it.
struct hglobal_traits {
    typedef HGLOBAL type;
    static type empty() { return nullptr; }
    static void close(type h) { ::GlobalFree(h); }
};

typedef unique_any<handle_traits> unique_handle;
typedef unique_any<invalid_handle_traits> unique_hfile;
typedef unique_any<view_traits> unique_view;

// SetWindowsHookExW's hooks.
struct hook_traits {
    typedef HHOOK type;
    static type empty() { return nullptr; }
    static void close(type h) { ::UnhookWindowsHookEx(h); }
};

typedef unique_any<window_traits> unique_window;
typedef unique_any<hook_traits> unique_hook;
typedef unique_any<menu_traits> unique_menu;
typedef unique_any<hglobal_traits> unique_hglobal;

}  // namespace win
