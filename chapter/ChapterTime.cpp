#include "chapter/ChapterTime.h"

void FormatTime(DWORD ms, std::wstring &text) {
    WCHAR buffer[64];
    ::wsprintfW(buffer, L"%02lu:%02lu:%02lu.%03lu\n", ms / 3600000UL, (ms / 60000UL) % 60UL,
                (ms / 1000UL) % 60UL, ms % 1000UL);
    text = buffer;
}
