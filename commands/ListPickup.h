// Chapter lists that tools leave beside a recording, taken in by themselves:
// where one is looked for, and the memory of those taken or tried, so that
// each version of a list is taken in once.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

// A list as it lay beside its recording: changed when its size or its time
// stamp is.
struct CListStamp {
    std::wstring m_Recording;
    std::wstring m_List;
    ULONGLONG m_Size = 0;
    ULONGLONG m_Written = 0;  // FILETIME as one number
};

bool operator==(const CListStamp &a, const CListStamp &b);

// The first of names (each with "{name}" for the recording's name) that lies
// beside recording as a file; false when none does.
bool FindListBeside(const std::wstring &recording, const std::vector<std::wstring> &names,
                    CListStamp &stamp);

// The lists taken or tried, the latest kCapacity of them, kept in the
// settings file's section "PickedUp" so that a list the user has emptied
// stays out after the host is started again.
class CPickupMemory {
public:
    static constexpr size_t kCapacity = 64;

    bool Knows(const CListStamp &stamp) const;
    // Replaces what was known of the same recording.
    void Remember(const CListStamp &stamp);
    size_t Count() const { return m_Stamps.size(); }
    void Swap(CPickupMemory &other) { m_Stamps.swap(other.m_Stamps); }

    // The settings file's memory values, oldest first; entries that cannot
    // be read are left out.
    void Load(const std::vector<std::wstring> &values);
    // What the settings file at path keeps.
    void Load(const std::wstring &path);
    // The values as the settings file keeps them, oldest first.
    std::vector<std::wstring> Values() const;
    // This memory into the settings file, through its one writer, after
    // what the file remembers of other recordings; false when it could not
    // be written.
    bool Save(const std::wstring &path) const;

private:
    std::deque<CListStamp> m_Stamps;
};
