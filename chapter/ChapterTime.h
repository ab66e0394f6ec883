// The time of a chapter as text.
#pragma once

#include <windows.h>

#include <string>

// "hh:mm:ss.mmm", as the chapter lists show it; the hours neither wrap nor
// stop at two digits.
void FormatTime(DWORD ms, std::wstring &text);
std::wstring TimeText(DWORD ms);

// A count as the messages write it: digits in groups of three ("100,000").
std::wstring GroupedNumber(ULONGLONG value);

// The longest time text, that of the largest time.
const WCHAR kLongestTimeText[] = L"1193:02:47.295";
// Room for the longest time text with its terminator.
const size_t kTimeTextUnits = sizeof(kLongestTimeText) / sizeof(kLongestTimeText[0]);
// The same text written into buffer, terminated; returns where it starts
// inside buffer.
const WCHAR *FormatTime(DWORD ms, WCHAR (&buffer)[kTimeTextUnits]);
