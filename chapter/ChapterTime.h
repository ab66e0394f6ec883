// The time of a chapter as text.
#pragma once

#include <windows.h>

#include <string>

// "hh:mm:ss.mmm" and a line feed, as the chapter lists show it; the hours
// neither wrap nor stop at two digits.
void FormatTime(DWORD ms, std::wstring &text);

// Room for the longest time text, "1193:02:47.295" and the line feed, with
// its terminator.
const size_t kTimeTextUnits = 16;
// The same text written into buffer, terminated; returns where it starts
// inside buffer.
const WCHAR *FormatTime(DWORD ms, WCHAR (&buffer)[kTimeTextUnits]);
