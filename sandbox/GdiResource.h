// Owners for the few GDI and user objects that the sandbox makes besides
// windows, in the style of win/Resource.h.
#pragma once

#include <windows.h>

#include "win/Resource.h"

namespace sandbox {

struct gdiobj_traits {
    typedef HGDIOBJ type;
    static type empty() { return nullptr; }
    static void close(type h) { ::DeleteObject(h); }
};

struct memdc_traits {
    typedef HDC type;
    static type empty() { return nullptr; }
    static void close(type h) { ::DeleteDC(h); }
};

struct accel_traits {
    typedef HACCEL type;
    static type empty() { return nullptr; }
    static void close(type h) { ::DestroyAcceleratorTable(h); }
};

typedef win::unique_any<gdiobj_traits> unique_gdiobj;
typedef win::unique_any<memdc_traits> unique_memdc;
typedef win::unique_any<accel_traits> unique_accel;

}  // namespace sandbox
