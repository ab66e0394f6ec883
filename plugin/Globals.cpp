#include "plugin/Globals.h"

HINSTANCE g_hInstance = nullptr;
CTavrelChapter *g_pPlugin = nullptr;
