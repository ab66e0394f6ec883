/*
 * Turns chapters into the data tests feed to the chapter code: CChapterInfo values, CChapterData
 * lists, and the text of a chapter file. The text stays a wide string until Encode makes bytes of
 * it, so one text can be tried in each encoding. A conversion that fails gives an empty string,
 * not an error.
 */
#include "support/Chapters.h"

namespace testing_support {

namespace {

std::string Narrow(UINT codePage, const std::wstring &text) {
    if (text.empty()) return std::string();
    // The first call only measures. The length is passed explicitly, so no terminating null is
    // counted or written.
    const int size = ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size,
                          nullptr, nullptr);
    return bytes;
}

std::string Utf16Bytes(const std::wstring &text, bool bigEndian) {
    std::string bytes;
    bytes.reserve(2 + text.size() * 2);
    // The mark goes through the same byte split as the text: 0xFEFF becomes FF FE in little-endian
    // order and FE FF in big-endian.
    for (wchar_t c : std::wstring(1, static_cast<wchar_t>(0xFEFF)) + text) {
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>((c >> 8) & 0xFF);
        bytes.push_back(bigEndian ? hi : lo);
        bytes.push_back(bigEndian ? lo : hi);
    }
    return bytes;
}

}  // namespace

CChapterInfo Chapter(ULONGLONG position, DWORD time, const std::wstring &title) {
    CChapterInfo info;
    SetPosition(info, position);
    info.m_Time = time;
    info.m_Text = title;
    return info;
}

std::string Encode(const std::wstring &text, Encoding encoding) {
    switch (encoding) {
    case ENCODING_ANSI:
        return Narrow(CP_ACP, text);
    case ENCODING_UTF8_BOM:
        return "\xEF\xBB\xBF" + Narrow(CP_UTF8, text);
    case ENCODING_UTF16LE_BOM:
        return Utf16Bytes(text, false);
    case ENCODING_UTF16BE_BOM:
        return Utf16Bytes(text, true);
    case ENCODING_UTF8:
        return Narrow(CP_UTF8, text);
    case ENCODING_SHIFT_JIS:
        return Narrow(932, text);
    }
    // Reached only by a value outside the enumeration.
    return std::string();
}

std::vector<CChapterInfo> NumberedChapters(int n) {
    std::vector<CChapterInfo> chapters;
    // Positions start at 1000, not 0: for i = 2 the chapter is at 3000, with time 200 and title
    // "c2".
    for (int i = 0; i < n; ++i)
        chapters.push_back(Chapter(1000ULL * (i + 1), 100 * i, L"c" + std::to_wstring(i)));
    return chapters;
}

std::unique_ptr<CChapterData> ChapterList(const std::vector<CChapterInfo> &chapters) {
    std::unique_ptr<CChapterData> data(new CChapterData);
    for (const CChapterInfo &chapter : chapters) data->Add(chapter);
    return data;
}

// Keys are numbered from 0 up to Count - 1, and the position is split over PosLow and PosHigh.
// Titles go in unescaped, so a line break in one would start a new line of the file.
std::wstring ChapterFileText(const std::vector<CChapterInfo> &chapters) {
    std::wstring text = L"[Settings]\r\nCount=" + std::to_wstring(chapters.size()) + L"\r\n";
    for (size_t i = 0; i < chapters.size(); ++i) {
        const std::wstring n = std::to_wstring(i);
        const CChapterInfo &c = chapters[i];
        text += L"Time_" + n + L"=" + std::to_wstring(c.m_Time) + L"\r\nPosLow_" + n + L"=" +
                std::to_wstring(c.m_PosLow) + L"\r\nPosHigh_" + n + L"=" +
                std::to_wstring(c.m_PosHigh) + L"\r\nText_" + n + L"=" + c.m_Text + L"\r\n";
    }
    return text;
}

}  // namespace testing_support
