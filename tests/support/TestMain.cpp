#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "plugin/Globals.h"

int main(int argc, char **argv) {
    // Code linked into a test program finds its resources and its "Chapter"
    // folder through the program itself.
    g_hInstance = ::GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
