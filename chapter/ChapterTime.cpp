#include "chapter/ChapterTime.h"

namespace {

// Writes value in decimal, in at least width digits, so that it ends just
// before end; returns where it starts.
WCHAR *PutDigits(WCHAR *end, DWORD value, int width) {
    do {
        *--end = static_cast<WCHAR>(L'0' + value % 10);
        value /= 10;
        --width;
    } while (value != 0 || width > 0);
    return end;
}

}  // namespace

// What wsprintfW gives for "%02lu:%02lu:%02lu.%03lu", written by hand: the
// lists format one time per item, and the formatter cost more than the rest
// of an item's own work.
const WCHAR *FormatTime(DWORD ms, WCHAR (&buffer)[kTimeTextUnits]) {
    WCHAR *p = buffer + kTimeTextUnits;
    *--p = L'\0';
    p = PutDigits(p, ms % 1000UL, 3);
    *--p = L'.';
    p = PutDigits(p, (ms / 1000UL) % 60UL, 2);
    *--p = L':';
    p = PutDigits(p, (ms / 60000UL) % 60UL, 2);
    *--p = L':';
    return PutDigits(p, ms / 3600000UL, 2);
}

void FormatTime(DWORD ms, std::wstring &text) {
    WCHAR buffer[kTimeTextUnits];
    text = FormatTime(ms, buffer);
}

std::wstring TimeText(DWORD ms) {
    std::wstring text;
    FormatTime(ms, text);
    return text;
}

std::wstring GroupedNumber(ULONGLONG value) {
    std::wstring digits = std::to_wstring(value);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, L',');
    return digits;
}
