// Pictures of the sandbox's windows for the tour.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Writes the whole window, frame and caption included, as a 24-bit BMP. The
// window's own device context is read, not the screen, so windows in front
// of it do not show (under Wine each top-level window paints into a buffer
// of its own).
bool SaveWindowBitmap(HWND hwnd, const std::wstring &path);
// One picture of several windows as they lie on the screen, each drawn from
// its own device context over the ones before it (a popup menu over its
// dialog, say); what none of them covers is left white.
bool SaveWindowsBitmap(const std::vector<HWND> &windows, const std::wstring &path);
