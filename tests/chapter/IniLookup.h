// All sections and entries of ini text, for look-ups by name: the profile
// functions' answers key by key, from the same one-pass parser the chapter
// file uses.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "chapter/IniReader.h"

struct CIniSection {
    const wchar_t *m_Name;
    size_t m_NameLength;
    std::vector<CIniEntry> m_Entries;
};

// All sections and entries of a text, for look-ups by name.
class CIniReader : private CIniVisitor {
public:
    CIniReader(const CIniReader &) = delete;
    CIniReader &operator=(const CIniReader &) = delete;

    // Parses a copy of text, which the entries point into.
    explicit CIniReader(const std::wstring &text);
    virtual ~CIniReader() {}

    // The section that the profile functions search for this name: the first
    // one whose name matches; later sections of the same name are never read.
    const CIniSection *FindSection(const wchar_t *name) const;
    // The first entry of the section with this key name, or null.
    static const CIniEntry *FindEntry(const CIniSection &section, const wchar_t *key);

    // What GetPrivateProfileStringW with an empty default and a buffer of
    // size units, and GetPrivateProfileIntW, give for this key.
    std::wstring GetString(const wchar_t *section, const wchar_t *key, size_t size) const;
    UINT GetInt(const wchar_t *section, const wchar_t *key, INT defaultValue) const;

    const std::vector<CIniSection> &Sections() const { return m_Sections; }

private:
    void OnSection(const wchar_t *name, size_t length) override;
    void OnEntry(const CIniEntry &entry) override;

    std::wstring m_Text;
    std::vector<CIniSection> m_Sections;
};
