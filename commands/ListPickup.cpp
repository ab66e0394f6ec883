/*
 * Finds a list file beside a recording and keeps a bounded memory of stamps, each holding the
 * recording, the list path, its size and its last write time. FindListBeside fills a stamp from
 * disk, Knows looks for an equal one and Remember stores it, so a list rewritten with another size
 * or time counts as unknown again. Values and Load carry the memory to and from settings strings,
 * oldest first, and Save merges it with what the settings file holds.
 */
#include "commands/ListPickup.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "settings/PluginSettings.h"

namespace {

// size*time*recording*list: no path holds a '*'.
const WCHAR kSeparator = L'*';

// Digits only, as wcstoull would also take leading blanks and a sign. Twenty digits are the length
// of the largest 64-bit value; a greater number of that length comes back as that maximum.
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
    // The comma expression sets the names only once both numbers have parsed; after a failure the
    // stamp may hold a size or time, so callers must drop it.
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

// The first usable name in the order given wins; stamp is left untouched when false is returned.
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
    // One stamp per recording: the old one goes and the new one joins the back, so the front is
    // the one longest not renewed and is dropped first.
    m_Stamps.erase(std::remove_if(m_Stamps.begin(), m_Stamps.end(),
                                  [&](const CListStamp &known) {
                                      return SameName(known.m_Recording, stamp.m_Recording);
                                  }),
                   m_Stamps.end());
    m_Stamps.push_back(stamp);
    while (m_Stamps.size() > kCapacity) m_Stamps.pop_front();
}

void CPickupMemory::Load(const std::vector<std::wstring> &values) {
    // Built aside and swapped in at the end, so values that do not parse are skipped and the old
    // memory is replaced whole.
    std::deque<CListStamp> stamps;
    for (const std::wstring &value : values) {
        CListStamp stamp;
        if (ParseStamp(value, stamp)) stamps.push_back(stamp);
    }
    while (stamps.size() > kCapacity) stamps.pop_front();
    m_Stamps.swap(stamps);
}

void CPickupMemory::Load(const std::wstring &path) { Load(ReadSettingsFile(path).m_PickedUp); }

std::vector<std::wstring> CPickupMemory::Values() const {
    std::vector<std::wstring> values;
    for (const CListStamp &stamp : m_Stamps)
        values.push_back(std::to_wstring(stamp.m_Size) + kSeparator +
                         std::to_wstring(stamp.m_Written) + kSeparator + stamp.m_Recording +
                         kSeparator + stamp.m_List);
    return values;
}

// What the file remembers of other recordings stays, older than this
// memory: this memory may lack it (the file could not be read when it was
// loaded), and nothing else forgets a list before the capacity does.
bool CPickupMemory::Save(const std::wstring &path) const {
    CPickupMemory kept;
    kept.Load(path);
    for (const CListStamp &stamp : m_Stamps) kept.Remember(stamp);
    return WritePickupMemory(path, kept.Values());
}
