#include "commands/ListPickup.h"

#include <algorithm>

#include "settings/PluginSettings.h"

namespace {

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
