#include "pickup/ListPickup.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "settings/PluginSettings.h"

namespace {

const WCHAR kMemorySection[] = L"PickedUp";
// size*time*recording*list: no path holds a '*'.
const WCHAR kSeparator = L'*';

bool ParseNumber(const std::wstring &text, ULONGLONG &value) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of(L"0123456789") != text.npos)
        return false;
    value = std::wcstoull(text.c_str(), nullptr, 10);
    return true;
}

bool ParseStamp(const std::wstring &value, CListStamp &stamp) {
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (size_t at; (at = value.find(kSeparator, start)) != value.npos; start = at + 1)
        fields.push_back(value.substr(start, at - start));
    fields.push_back(value.substr(start));
    if (fields.size() != 4 || fields[2].empty() || fields[3].empty()) return false;
    return ParseNumber(fields[0], stamp.m_Size) && ParseNumber(fields[1], stamp.m_Written) &&
           (stamp.m_Recording = fields[2], stamp.m_List = fields[3], true);
}

bool SameName(const std::wstring &a, const std::wstring &b) {
    return a.size() == b.size() &&
           ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

bool operator==(const CListStamp &a, const CListStamp &b) {
    return SameName(a.m_Recording, b.m_Recording) && SameName(a.m_List, b.m_List) &&
           a.m_Size == b.m_Size && a.m_Written == b.m_Written;
}

bool FindListBeside(const std::wstring &recording, const std::vector<std::wstring> &names,
                    CListStamp &stamp) {
    for (const std::wstring &name : names) {
        if (!IsListName(name)) continue;
        const std::wstring list = ListPathFor(recording, name);
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        if (!::GetFileAttributesExW(list.c_str(), GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        stamp.m_Recording = recording;
        stamp.m_List = list;
        stamp.m_Size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        stamp.m_Written = (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                          data.ftLastWriteTime.dwLowDateTime;
        return true;
    }
    return false;
}

bool CPickupMemory::Knows(const CListStamp &stamp) const {
    return std::find(m_Stamps.begin(), m_Stamps.end(), stamp) != m_Stamps.end();
}

void CPickupMemory::Remember(const CListStamp &stamp) {
    m_Stamps.erase(std::remove_if(m_Stamps.begin(), m_Stamps.end(),
                                  [&](const CListStamp &known) {
                                      return SameName(known.m_Recording, stamp.m_Recording);
                                  }),
                   m_Stamps.end());
    m_Stamps.push_back(stamp);
    while (m_Stamps.size() > kCapacity) m_Stamps.pop_front();
}

void CPickupMemory::Load(const std::wstring &path) {
    std::deque<CListStamp> stamps;
    std::vector<WCHAR> section(64 * 1024);
    const DWORD length = ::GetPrivateProfileSectionW(
        kMemorySection, section.data(), static_cast<DWORD>(section.size()), path.c_str());
    for (DWORD at = 0; at < length && section[at] != L'\0';) {
        const std::wstring line(&section[at]);
        at += static_cast<DWORD>(line.size()) + 1;
        const size_t equals = line.find(L'=');
        CListStamp stamp;
        if (equals == line.npos || !ParseStamp(line.substr(equals + 1), stamp)) continue;
        stamps.push_back(stamp);
    }
    while (stamps.size() > kCapacity) stamps.pop_front();
    m_Stamps.swap(stamps);
}

bool CPickupMemory::Save(const std::wstring &path) const {
    std::wstring section;
    size_t n = 0;
    for (const CListStamp &stamp : m_Stamps)
        section += L"List" + std::to_wstring(++n) + L"=" + std::to_wstring(stamp.m_Size) +
                   kSeparator + std::to_wstring(stamp.m_Written) + kSeparator + stamp.m_Recording +
                   kSeparator + stamp.m_List + L'\0';
    section += L'\0';
    return ::WritePrivateProfileSectionW(kMemorySection, section.c_str(), path.c_str()) != FALSE;
}
