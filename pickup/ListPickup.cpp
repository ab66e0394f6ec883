/*
 * Finds a chapter list beside a recording, stamps it with its size and write time, and keeps a
 * memory of the versions already dealt with. Remember holds one entry per recording with the
 * newest at the back, an order that Values, Load and the trim to capacity share. Entries go to and
 * from the settings file as text joined by '*', and DigestOf gives the number by which saved
 * chapters are later recognised as unchanged.
 */
#include "pickup/ListPickup.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "settings/PluginSettings.h"

namespace {

// size*time*recording*list, and *digest where the pickup saved chapters:
// no path holds a '*'.
const WCHAR kSeparator = L'*';

// The digit check comes first because wcstoull alone would also accept leading spaces, a sign or a
// "0x" prefix. Twenty characters hold the largest 64-bit decimal, 18446744073709551615; a larger
// 20-digit number comes back as ULLONG_MAX.
bool ParseNumber(const std::wstring &text, ULONGLONG &value, int base = 10) {
    const wchar_t *digits = base == 16 ? L"0123456789abcdefABCDEF" : L"0123456789";
    if (text.empty() || text.size() > 20 || text.find_first_not_of(digits) != text.npos)
        return false;
    value = std::wcstoull(text.c_str(), nullptr, base);
    return true;
}

// Empty fields are kept, so n separators give n + 1 fields: "5*7**" yields "5", "7", "" and "".
// ParsePicked relies on this to reject a value by its field count or by an empty name.
std::vector<std::wstring> Fields(const std::wstring &value) {
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (size_t at; (at = value.find(kSeparator, start)) != value.npos; start = at + 1)
        fields.push_back(value.substr(start, at - start));
    fields.push_back(value.substr(start));
    return fields;
}

// On failure picked may already be partly filled, so the caller must discard it. A value of four
// fields leaves m_Saved at its default 0.
bool ParsePicked(const std::wstring &value, CPickedUp &picked) {
    const std::vector<std::wstring> fields = Fields(value);
    if ((fields.size() != 4 && fields.size() != 5) || fields[2].empty() || fields[3].empty())
        return false;
    CListStamp &stamp = picked.m_List;
    if (!ParseNumber(fields[0], stamp.m_Size) || !ParseNumber(fields[1], stamp.m_Written))
        return false;
    if (fields.size() == 5 && !ParseNumber(fields[4], picked.m_Saved, 16)) return false;
    stamp.m_Recording = fields[2];
    stamp.m_List = fields[3];
    return true;
}

// Sixteen padded digits and the terminator fill the 17 units: 42 becomes "000000000000002a", which
// ParseNumber reads back in base 16.
std::wstring HexOf(ULONGLONG value) {
    wchar_t text[17] = {};
    std::swprintf(text, 17, L"%016llx", value);
    return text;
}

// Ordinal and without regard to case, so two spellings of one path that differ only in case share
// an entry.
bool SameName(const std::wstring &a, const std::wstring &b) {
    return a.size() == b.size() &&
           ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// FNV-1a, 64 bits.
class CDigest {
public:
    void Add(const void *data, size_t size) {
        const BYTE *bytes = static_cast<const BYTE *>(data);
        for (size_t i = 0; i < size; ++i) m_Value = (m_Value ^ bytes[i]) * 1099511628211ULL;
    }
    // 0 is reserved for "nothing saved", so a sum that happens to be 0 is reported as 1.
    ULONGLONG Value() const { return m_Value == 0 ? 1 : m_Value; }

private:
    ULONGLONG m_Value = 14695981039346656037ULL;
};

}  // namespace

bool operator==(const CListStamp &a, const CListStamp &b) {
    return SameName(a.m_Recording, b.m_Recording) && SameName(a.m_List, b.m_List) &&
           a.m_Size == b.m_Size && a.m_Written == b.m_Written;
}

bool FindListBeside(const std::wstring &recording, const std::vector<std::wstring> &names,
                    CListStamp &stamp) {
    // The order of names is their priority: the first that exists as a file wins, however old it
    // is. stamp is written only on success.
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

// The digest is stored between runs, so the order and width of what is added must stay fixed;
// otherwise stored digests stop matching and the pickup's own chapters pass for changed ones. The
// length goes in before the title to mark where its text ends.
ULONGLONG DigestOf(const CChapterData &chapters) {
    CDigest digest;
    const int count = static_cast<int>(chapters.GetCount());
    for (int i = 0; i < count; ++i) {
        const DWORD time = chapters.TimeAt(i);
        const ULONGLONG position = chapters.PositionAt(i);
        size_t length = 0;
        const wchar_t *title = chapters.TitleAt(i, length);
        const DWORD units = static_cast<DWORD>(length);
        digest.Add(&time, sizeof(time));
        digest.Add(&position, sizeof(position));
        digest.Add(&units, sizeof(units));
        digest.Add(title, length * sizeof(wchar_t));
    }
    return digest.Value();
}

// The pointer leads into m_Picked: take what is needed from it before Remember, Load or Swap
// changes the memory.
const CPickedUp *CPickupMemory::Of(const std::wstring &recording) const {
    for (const CPickedUp &picked : m_Picked)
        if (SameName(picked.m_List.m_Recording, recording)) return &picked;
    return nullptr;
}

bool CPickupMemory::Knows(const CListStamp &stamp) const {
    const CPickedUp *pPicked = Of(stamp.m_Recording);
    return pPicked != nullptr && pPicked->m_List == stamp;
}

void CPickupMemory::Remember(const CPickedUp &picked) {
    // Erasing before the push moves a recording remembered again to the newest place, so the trim
    // below drops the one longest untouched. picked must not be an element of this deque, as it is
    // copied only after the erase.
    m_Picked.erase(std::remove_if(m_Picked.begin(), m_Picked.end(),
                                  [&](const CPickedUp &known) {
                                      return SameName(known.m_List.m_Recording,
                                                      picked.m_List.m_Recording);
                                  }),
                   m_Picked.end());
    m_Picked.push_back(picked);
    while (m_Picked.size() > kCapacity) m_Picked.pop_front();
}

std::vector<std::wstring> CPickupMemory::Values() const {
    std::vector<std::wstring> values;
    for (const CPickedUp &picked : m_Picked) {
        const CListStamp &stamp = picked.m_List;
        std::wstring value = std::to_wstring(stamp.m_Size) + kSeparator +
                             std::to_wstring(stamp.m_Written) + kSeparator + stamp.m_Recording +
                             kSeparator + stamp.m_List;
        // Left out when 0, which gives the four-field form that ParsePicked reads back as 0.
        if (picked.m_Saved != 0) value += kSeparator + HexOf(picked.m_Saved);
        values.push_back(std::move(value));
    }
    return values;
}

void CPickupMemory::Load(const std::vector<std::wstring> &values) {
    std::deque<CPickedUp> read;
    for (const std::wstring &value : values) {
        CPickedUp picked;
        if (ParsePicked(value, picked)) read.push_back(std::move(picked));
    }
    while (read.size() > kCapacity) read.pop_front();
    // The old entries are replaced, not merged, and only once all values have been read.
    m_Picked.swap(read);
}

void CPickupMemory::Load(const std::wstring &path) { Load(ReadSettingsFile(path).m_PickedUp); }

// What the file remembers of other recordings stays, older than this
// memory: this memory may lack it (the file could not be read when it was
// loaded), and nothing else forgets a list before the capacity does.
bool CPickupMemory::Save(const std::wstring &path, DWORD *pError) const {
    return UpdateSettingsFile(
        path,
        [&](CSettingsFile &file) {
            // The file's entries go in first, so for a shared recording this memory's version wins
            // and counts as newer. With 60 other recordings in the file and 10 here, the file's 6
            // oldest drop out.
            CPickupMemory kept;
            kept.Load(file.m_PickedUp);
            for (const CPickedUp &picked : m_Picked) kept.Remember(picked);
            file.m_PickedUp = kept.Values();
        },
        pError);
}
