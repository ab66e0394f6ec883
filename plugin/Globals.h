#pragma once

#include <windows.h>

class CTavrelChapter;

// The module whose folder holds the "Chapter" folder and whose resources hold
// the dialogs. Test programs point it at themselves.
extern HINSTANCE g_hInstance;
extern CTavrelChapter *g_pPlugin;
