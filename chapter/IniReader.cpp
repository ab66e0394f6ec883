#include "chapter/IniReader.h"

namespace {

// GetPrivateProfileIntW reads the value through a string buffer of this many
// units, so only the first 29 take part in the number.
const size_t kIntBufferSize = 30;

bool IsLineBreak(wchar_t c) { return c == L'\r' || c == L'\n'; }

// Names and values end at an embedded NUL: the profile functions keep them
// as C strings.
size_t CutAtNul(const wchar_t *text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (text[i] == L'\0') return i;
    return length;
}

void TrimBlanks(const wchar_t *text, size_t &begin, size_t &end) {
    while (begin < end && IsProfileBlank(text[begin])) ++begin;
    while (end > begin && IsProfileBlank(text[end - 1])) --end;
}

std::wstring DecodeCodePage(UINT codePage, const char *bytes, size_t size) {
    if (size == 0) return std::wstring();
    const int length =
        ::MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(size), nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring text(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(size), &text[0], length);
    return text;
}

// A trailing odd byte becomes a unit of its own with a zero high byte, in
// either byte order, as the Wine reader ends up doing.
std::wstring DecodeUtf16(const unsigned char *bytes, size_t size, bool bigEndian) {
    std::wstring text;
    text.reserve(size / 2 + 1);
    size_t i = 0;
    for (; i + 1 < size; i += 2) {
        const unsigned hi = bigEndian ? bytes[i] : bytes[i + 1];
        const unsigned lo = bigEndian ? bytes[i + 1] : bytes[i];
        text.push_back(static_cast<wchar_t>((hi << 8) | lo));
    }
    if (i < size) text.push_back(static_cast<wchar_t>(bytes[i]));
    return text;
}

// RtlUnicodeStringToInteger with base 0, which GetPrivateProfileIntW uses:
// leading characters up to the space skipped, one sign, a lower-case "0x",
// "0o" or "0b" prefix, digits up to the first that does not belong, and the
// sum taken modulo 2^32.
UINT ParseProfileInt(const wchar_t *text, size_t n) {
    size_t i = 0;
    while (i < n && text[i] <= L' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    unsigned base = 10;
    if (n - i >= 2 && text[i] == L'0') {
        const wchar_t prefix = text[i + 1];
        if (prefix == L'x')
            base = 16;
        else if (prefix == L'o')
            base = 8;
        else if (prefix == L'b')
            base = 2;
        if (base != 10) i += 2;
    }
    UINT total = 0;
    for (; i < n; ++i) {
        const wchar_t c = text[i];
        unsigned digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'A' && c <= L'Z')
            digit = c - L'A' + 10;
        else if (c >= L'a' && c <= L'z')
            digit = c - L'a' + 10;
        else
            break;
        if (digit >= base) break;
        total = total * base + digit;
    }
    return negative ? 0u - total : total;
}

}  // namespace

std::wstring DecodeProfileText(const char *bytes, size_t size) {
    const unsigned char *b = reinterpret_cast<const unsigned char *>(bytes);
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return DecodeCodePage(CP_UTF8, bytes + 3, size - 3);
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) return DecodeUtf16(b + 2, size - 2, false);
    if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) return DecodeUtf16(b + 2, size - 2, true);
    return DecodeCodePage(CP_ACP, bytes, size);
}

// Lines end at CR or LF, and a run of them is one break. A trimmed line that
// starts with '[' and has a ']' after it opens a section named by what lies
// between the '[' and the last ']'; any other line is an entry, its name up
// to the first '=' (entries before the first section belong to none that a
// name finds). Section names, entry names and values are trimmed of blanks
// first and then end at a NUL.
void ParseIniText(const std::wstring &text, CIniVisitor &visitor) {
    ParseIniText(text.c_str(), text.size(), visitor);
}

void ParseIniText(const wchar_t *t, size_t n, CIniVisitor &visitor) {
    size_t pos = 0;
    while (pos < n) {
        size_t begin = pos;
        // The first NUL of the line is noted on the way, so that names and
        // values need no second pass to end at it.
        size_t nul = n;
        for (; pos < n; ++pos) {
            const wchar_t c = t[pos];
            if (c > L'\r') continue;
            if (IsLineBreak(c)) break;
            if (c == L'\0' && nul == n) nul = pos;
        }
        size_t end = pos;
        while (pos < n && IsLineBreak(t[pos])) ++pos;
        TrimBlanks(t, begin, end);
        if (begin >= end) continue;

        if (t[begin] == L'[') {
            size_t close = end - 1;
            while (close > begin && t[close] != L']') --close;
            if (close > begin) {
                size_t nameBegin = begin + 1, nameEnd = close;
                TrimBlanks(t, nameBegin, nameEnd);
                const size_t length = CutAtNul(t + nameBegin, nameEnd - nameBegin);
                visitor.OnSection(t + nameBegin, length);
                continue;
            }
        }

        size_t equals = begin;
        while (equals < end && t[equals] != L'=') ++equals;
        size_t nameEnd = equals;
        while (nameEnd > begin && IsProfileBlank(t[nameEnd - 1])) --nameEnd;
        CIniEntry entry = {t + begin, (nul < nameEnd ? nul : nameEnd) - begin, nullptr, 0};
        if (equals < end) {
            size_t valueBegin = equals + 1;
            while (valueBegin < end && IsProfileBlank(t[valueBegin])) ++valueBegin;
            entry.m_Value = t + valueBegin;
            // A NUL in the name says nothing of the value: look again.
            if (nul < valueBegin)
                entry.m_ValueLength = CutAtNul(t + valueBegin, end - valueBegin);
            else
                entry.m_ValueLength = (nul < end ? nul : end) - valueBegin;
        }
        visitor.OnEntry(entry);
    }
}

namespace {

// The value with a pair of matching quotes around it dropped.
void Unquote(const CIniEntry &entry, const wchar_t *&value, size_t &length, bool &quoted) {
    value = entry.m_Value;
    length = entry.m_ValueLength;
    quoted =
        length >= 2 && (value[0] == L'"' || value[0] == L'\'') && value[length - 1] == value[0];
    if (quoted) {
        ++value;
        length -= 2;
    }
}

}  // namespace

// Windows documents that the quotes are discarded and that a value too long
// for the buffer is cut to size - 1 units. Wine cuts one unit more from a
// quoted value whose inner text is exactly size - 1 units long; this follows
// Windows.
std::pair<const wchar_t *, size_t> IniEntryView(const CIniEntry *entry, size_t size) {
    if (!entry || !entry->m_Value || size == 0) return {L"", 0};
    const wchar_t *value;
    size_t length;
    bool quoted;
    Unquote(*entry, value, length, quoted);
    if (length > size - 1) length = size - 1;
    return {value, length};
}

std::wstring IniEntryString(const CIniEntry *entry, size_t size) {
    const std::pair<const wchar_t *, size_t> view = IniEntryView(entry, size);
    return std::wstring(view.first, view.second);
}

// How GetPrivateProfileIntW reads the value is not documented; this is what
// Wine does: the value through a string buffer of 30 units, where a quoted
// value whose inner text is exactly 29 units long loses its last unit.
UINT IniEntryInt(const CIniEntry *entry, INT defaultValue) {
    if (!entry || !entry->m_Value) return static_cast<UINT>(defaultValue);
    const wchar_t *value;
    size_t length;
    bool quoted;
    Unquote(*entry, value, length, quoted);
    if (quoted && length == kIntBufferSize - 1) --length;
    if (length > kIntBufferSize - 1) length = kIntBufferSize - 1;
    if (length == 0) return static_cast<UINT>(defaultValue);
    return ParseProfileInt(value, length);
}
