/*
 * Collects the parser's callbacks into sections and answers look-ups by a linear search that stops
 * at the first match. A missing section or key is handed on as null, so IniEntryString and
 * IniEntryInt alone settle the answer for it.
 */
#include "IniLookup.h"

CIniReader::CIniReader(const std::wstring &text) : m_Text(text) {
    // Entries before the first header land in this nameless section, so OnEntry can rely on back()
    // from the first callback on.
    m_Sections.push_back(CIniSection{m_Text.c_str(), 0, std::vector<CIniEntry>()});
    ParseIniText(m_Text, *this);
}

void CIniReader::OnSection(const wchar_t *name, size_t length) {
    m_Sections.push_back(CIniSection{name, length, std::vector<CIniEntry>()});
}

void CIniReader::OnEntry(const CIniEntry &entry) { m_Sections.back().m_Entries.push_back(entry); }

const CIniSection *CIniReader::FindSection(const wchar_t *name) const {
    for (const CIniSection &section : m_Sections)
        if (IniNameEquals(section.m_Name, section.m_NameLength, name)) return &section;
    return nullptr;
}

const CIniEntry *CIniReader::FindEntry(const CIniSection &section, const wchar_t *key) {
    for (const CIniEntry &entry : section.m_Entries)
        if (IniNameEquals(entry.m_Name, entry.m_NameLength, key)) return &entry;
    return nullptr;
}

std::wstring CIniReader::GetString(const wchar_t *section, const wchar_t *key, size_t size) const {
    const CIniSection *found = FindSection(section);
    return IniEntryString(found ? FindEntry(*found, key) : nullptr, size);
}

UINT CIniReader::GetInt(const wchar_t *section, const wchar_t *key, INT defaultValue) const {
    const CIniSection *found = FindSection(section);
    return IniEntryInt(found ? FindEntry(*found, key) : nullptr, defaultValue);
}
