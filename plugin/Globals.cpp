/*
 * Defines two globals that stay null until DllMain's attach sets them.
 */
#include "plugin/Globals.h"

#include "plugin/TavrelChapter.h"

HINSTANCE g_hInstance = nullptr;
std::unique_ptr<CTavrelChapter> g_pPlugin;
