// Chapter lists that tools leave beside a recording, taken in by themselves:
// where one is looked for, and the memory of those taken or tried, so that
// each version of a list is taken in once.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "chapter/ChapterData.h"

// A list as it lay beside its recording: changed when its size or its time
// stamp is.
struct CListStamp {
    std::wstring m_Recording;
    std::wstring m_List;
    ULONGLONG m_Size = 0;
    ULONGLONG m_Written = 0;  // FILETIME as one number
};

bool operator==(const CListStamp &a, const CListStamp &b);
inline bool operator!=(const CListStamp &a, const CListStamp &b) { return !(a == b); }

// The first of names (each with "{name}" for the recording's name) that lies
// beside recording as a file; false when none does.
bool FindListBeside(const std::wstring &recording, const std::vector<std::wstring> &names,
                    CListStamp &stamp);

// What the pickup knows of a recording: the version of its list last taken
// or tried, and the digest of the chapters its chapter file held once the
// pickup had saved them (0: the pickup saved none there, or the user has
// changed them since), by which a later version of the list may replace
// them.
struct CPickedUp {
    CListStamp m_List;
    ULONGLONG m_Saved = 0;
};

// A digest of the chapters' times, positions and titles, never 0.
ULONGLONG DigestOf(const CChapterData &chapters);

// The latest kCapacity recordings, kept in the settings file's section
// "PickedUp" so that a list the user has emptied stays out after the host is
// started again.
class CPickupMemory {
public:
    static constexpr size_t kCapacity = 64;

    // What is known of recording; null when nothing is.
    const CPickedUp *Of(const std::wstring &recording) const;
    bool Knows(const CListStamp &stamp) const;
    // Replaces what was known of the same recording.
    void Remember(const CPickedUp &picked);
    void Remember(const CListStamp &stamp) { Remember(CPickedUp{stamp, 0}); }
    size_t Count() const { return m_Picked.size(); }
    void Swap(CPickupMemory &other) { m_Picked.swap(other.m_Picked); }

    // The values of the section, oldest first, and back; values that
    // cannot be read are left out.
    std::vector<std::wstring> Values() const;
    void Load(const std::vector<std::wstring> &values);
    // What the settings file at path keeps.
    void Load(const std::wstring &path);
    // Writes the settings file whole, its settings as they are with this
    // memory over what it remembers of other recordings; false with the
    // system's error when it could not be written.
    bool Save(const std::wstring &path, DWORD *pError = nullptr) const;

private:
    std::deque<CPickedUp> m_Picked;
};
