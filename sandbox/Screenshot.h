// Pictures of the sandbox's windows for the tour.
#pragma once

#include <windows.h>

#include <string>

// Writes the whole window, frame and caption included, as a 24-bit BMP. The
// window's own device context is read, not the screen, so windows in front
// of it do not show (under Wine each top-level window paints into a buffer
// of its own).
bool SaveWindowBitmap(HWND hwnd, const std::wstring &path);
