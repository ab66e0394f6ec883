// The time text of a chapter, as the lists, the clipboard and the text export
// show it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chapter/ChapterTime.h"

namespace {

// The time text is written by hand; it must read as the formatter would
// write it, across every field's carries and the widest hours.
TEST(FormatTimeTest, GivesWhatTheSystemFormatterGives) {
    std::vector<DWORD> values = {0,        1,        9,         10,        99,          100,
                                 999,      1000,     59999,     60000,     3599999,     3600000,
                                 35999999, 36000000, 359999999, 360000000, 4294967295UL};
    DWORD value = 12345;
    for (int i = 0; i < 2000; ++i) {
        value = value * 1664525u + 1013904223u;
        values.push_back(value);
    }
    for (DWORD ms : values) {
        WCHAR expected[64];
        ::wsprintfW(expected, L"%02lu:%02lu:%02lu.%03lu", ms / 3600000UL, (ms / 60000UL) % 60UL,
                    (ms / 1000UL) % 60UL, ms % 1000UL);
        std::wstring text;
        FormatTime(ms, text);
        ASSERT_EQ(expected, text) << ms;
        WCHAR buffer[kTimeTextUnits];
        ASSERT_STREQ(expected, FormatTime(ms, buffer)) << ms;
    }
}

TEST(FormatTimeTest, WritesHoursMinutesSecondsMillisecondsAndNothingAfter) {
    struct Case {
        DWORD ms;
        const wchar_t *text;
    } const cases[] = {
        {0, L"00:00:00.000"},
        {999, L"00:00:00.999"},
        {59999, L"00:00:59.999"},
        {3723456, L"01:02:03.456"},
        {86400000, L"24:00:00.000"},    // hours do not wrap
        {360000000, L"100:00:00.000"},  // nor stop at two digits
        {4294967295UL, L"1193:02:47.295"},
    };
    for (const Case &c : cases) {
        std::wstring text = L"left over";
        FormatTime(c.ms, text);
        EXPECT_EQ(c.text, text) << c.ms;
    }
}

// The buffer is sized for the largest time: its text starts at the buffer's
// first unit and is the longest text there is.
TEST(FormatTimeTest, TheLargestTimeFillsTheBufferExactly) {
    WCHAR buffer[kTimeTextUnits];
    const WCHAR *text = FormatTime(0xFFFFFFFFUL, buffer);
    EXPECT_EQ(buffer, text);
    EXPECT_STREQ(kLongestTimeText, text);
}

}  // namespace
