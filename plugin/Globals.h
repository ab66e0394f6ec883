#pragma once

#include <windows.h>

#include <memory>

class CTavrelChapter;

// The module whose folder holds the "Chapter" folder and whose resources hold
// the dialogs. Test programs point it at themselves.
extern HINSTANCE g_hInstance;
// The one plug-in object, from TVTInitialize until TVTFinalize or the
// detach deletes it.
extern std::unique_ptr<CTavrelChapter> g_pPlugin;
