// Chapter records, the ordered chapter list of one recording, and its file.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

// The longest title, in UTF-16 units: what GetPrivateProfileStringW gives
// back through a buffer of 1,023 units. The edit dialog cuts what the user
// types to the same length.
const size_t kMaxTitleUnits = 1022;

class CChapterInfo {
public:
    CChapterInfo() : m_PosLow(0), m_PosHigh(0), m_Time(0) {}
    CChapterInfo(const CChapterInfo &) = default;
    CChapterInfo &operator=(const CChapterInfo &) = default;
    // Declared, since the copies and the virtual destructor would otherwise
    // make every move a copy of the title.
    CChapterInfo(CChapterInfo &&) = default;
    CChapterInfo &operator=(CChapterInfo &&) = default;
    virtual ~CChapterInfo() {}

    DWORD m_PosLow;
    DWORD m_PosHigh;
    DWORD m_Time;
    std::wstring m_Text;
};

// A position from its two halves, and back.
inline ULONGLONG MakePosition(DWORD low, DWORD high) {
    return (static_cast<ULONGLONG>(high) << 32) | low;
}
inline ULONGLONG PositionOf(const CChapterInfo &info) {
    return MakePosition(info.m_PosLow, info.m_PosHigh);
}
inline void SetPosition(CChapterInfo &info, ULONGLONG position) {
    info.m_PosLow = static_cast<DWORD>(position);
    info.m_PosHigh = static_cast<DWORD>(position >> 32);
}

class CChapterData {
public:
    CChapterData() : m_fOrdered(true) {}
    virtual ~CChapterData() {}
    CChapterData(const CChapterData &) = delete;
    CChapterData &operator=(const CChapterData &) = delete;

    DWORD GetCount() const;
    void Add(const CChapterInfo &info);
    void Add(CChapterInfo &&info);
    bool GetAt(int index, CChapterInfo &info) const;
    bool FindNext(DWORD posLow, DWORD posHigh, CChapterInfo &info, int *pIndex) const;
    bool FindPrev(DWORD posLow, DWORD posHigh, CChapterInfo &info, int *pIndex) const;
    // Puts the chapter before the first one that lies strictly beyond it,
    // so after every chapter at its position; returns its index.
    int AddByPosition(const CChapterInfo &info);
    // A chapter at this time and position is in the list.
    bool Contains(DWORD time, ULONGLONG position) const;

    // Chapter index read and changed in place, for a list that shows this
    // one row by row; index lies in [0, GetCount()) (InsertAt: up to it).
    DWORD TimeAt(int index) const { return m_List[index].m_Time; }
    ULONGLONG PositionAt(int index) const { return PositionOf(m_List[index]); }
    const std::wstring &TitleAt(int index) const { return m_List[index].m_Text; }
    void SetTitleAt(int index, const std::wstring &title) { m_List[index].m_Text = title; }
    void InsertAt(int index, CChapterInfo &&info);
    void RemoveAt(int index);

    // Chapter file (chapter/ChapterFile.h). Load returns null only when the
    // list itself cannot be allocated; Save returns false when the file could
    // not be written, replaced or removed, and the file on disk is then as it
    // was.
    static std::unique_ptr<CChapterData> Load(const std::wstring &path);
    bool Save(const std::wstring &path) const;

private:
    friend class CChapterFile;

    void NoteAdded(const CChapterInfo &info);

    // Indexed: the dialogs read every chapter by index when they fill
    // their lists.
    std::vector<CChapterInfo> m_List;
    // No chapter lies before the one added ahead of it. The list keeps the
    // order chapters were added in, so only then may a search halve it;
    // otherwise it walks the list as the searches are defined.
    bool m_fOrdered;
};

// The folder "Chapter" beside the module's file; empty when the module's path
// does not fit whole in kModulePathUnits units.
const DWORD kModulePathUnits = 261;
std::wstring ChapterFolderOf(HMODULE module);
// The chapter folder and the recording's file name with its extension
// replaced by ".ini". Empty when there is no folder or that path cannot be
// formed whole.
void GetChapterFilePath(const std::wstring &chapterFolder, const std::wstring &recordedPath,
                        std::wstring &chapterPath);
// Two chapter paths name one file: file names compare without letter case,
// so two recordings whose names differ only in it share a chapter file.
bool IsSameChapterFile(const std::wstring &a, const std::wstring &b);
