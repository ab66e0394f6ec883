// Reads ini text in one pass and answers as the Windows private-profile
// functions do, so that a chapter file loads the same whether it is read here
// or key by key through GetPrivateProfileIntW / GetPrivateProfileStringW.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// The file's bytes as the profile functions decode them: UTF-8 after its
// byte-order mark, UTF-16 (either byte order) after its mark, and anything
// else in the ANSI code page.
std::wstring DecodeProfileText(const char *bytes, size_t size);

// One "name=value" line (or a line without '=') of a section. Views into the
// text that the reader was built from.
struct CIniEntry {
    const wchar_t *m_Name;
    size_t m_NameLength;
    const wchar_t *m_Value;  // null when the line has no '='
    size_t m_ValueLength;
};

// Receives the lines of ini text in file order.
class CIniVisitor {
public:
    virtual ~CIniVisitor() {}
    virtual void OnSection(const wchar_t *name, size_t length) = 0;
    virtual void OnEntry(const CIniEntry &entry) = 0;
};

// Splits text into sections and entries as the profile functions do. The
// views handed out point into text.
void ParseIniText(const std::wstring &text, CIniVisitor &visitor);
void ParseIniText(const wchar_t *text, size_t length, CIniVisitor &visitor);

// The blanks that the profile functions strip around names and values; ^Z is
// among them (an old DOS end-of-file mark). Other Unicode spaces are kept.
// A writer must quote a value that starts or ends with one.
inline bool IsProfileBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\v' || c == L'\f' || c == 0x1A;
}

inline wchar_t FoldAscii(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
}

// Section and key names compare with ASCII letters folded only: the profile
// functions do not match other letters across case. Inline: a load compares
// every key name of the file with each chapter key's base name.
inline bool IniNameEquals(const wchar_t *name, size_t length, const wchar_t *wanted) {
    for (size_t i = 0; i < length; ++i, ++wanted)
        if (*wanted == L'\0' || FoldAscii(name[i]) != FoldAscii(*wanted)) return false;
    return *wanted == L'\0';
}

// The value of an entry (null: key missing) as the profile functions copy it
// into a buffer of size units: matching quotes dropped, then cut to size - 1.
std::wstring IniEntryString(const CIniEntry *entry, size_t size);
// The same value as a view into the entry's text: no copy.
std::pair<const wchar_t *, size_t> IniEntryView(const CIniEntry *entry, size_t size);
// The value read as GetPrivateProfileIntW reads it; defaultValue when the
// key is missing or its value is empty.
UINT IniEntryInt(const CIniEntry *entry, INT defaultValue);
