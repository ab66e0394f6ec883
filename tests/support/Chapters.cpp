#include "support/Chapters.h"

namespace testing_support {

namespace {

std::string Narrow(UINT codePage, const std::wstring &text) {
    if (text.empty()) return std::string();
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
    return std::string();
}

}  // namespace testing_support
