// The time of a chapter as text.
#pragma once

#include <windows.h>

#include <string>

// "hh:mm:ss.mmm" and a line feed, as the chapter lists show it; the hours
// neither wrap nor stop at two digits.
void FormatTime(DWORD ms, std::wstring &text);
