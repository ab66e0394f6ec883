// Chapter records, the ordered chapter list of one recording, and its file.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The longest title, in UTF-16 units: what GetPrivateProfileStringW gives
// back through a buffer of 1,023 units. The edit dialog cuts what the user
// types to the same length.
const size_t kMaxTitleUnits = 1022;

inline bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Cuts a title to kMaxTitleUnits units, ending on a whole character: a pair
// of surrogates that the limit would split goes whole, as UTF-8 and every
// tool that reads it would otherwise see a broken character.
inline size_t CutTitleLength(const wchar_t *title, size_t length) {
    if (length <= kMaxTitleUnits) return length;
    size_t end = kMaxTitleUnits;
    if (IsHighSurrogate(title[end - 1]) && IsLowSurrogate(title[end])) --end;
    return end;
}
inline void CutTitle(std::wstring &title) {
    title.resize(CutTitleLength(title.c_str(), title.size()));
}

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
    // Add without a CChapterInfo: for a reader that has the title in its
    // text. Reserve takes the room for chapters more and their titles.
    void Add(DWORD posLow, DWORD posHigh, DWORD time, const wchar_t *title, size_t length);
    void Reserve(size_t chapters, size_t titleUnits);
    // For a reader that gathered the titles of the chapters it adds in one
    // text of its own: the list takes that text over and gives the offset
    // at which it now starts; AddTaken adds a chapter whose title lies at
    // titleOffset (counted from that start) in it.
    size_t TakeTitles(std::wstring &&titles);
    void AddTaken(DWORD posLow, DWORD posHigh, DWORD time, size_t base, DWORD titleOffset,
                  DWORD titleLength);
    bool GetAt(int index, CChapterInfo &info) const;
    bool FindNext(DWORD posLow, DWORD posHigh, CChapterInfo &info, int *pIndex) const;
    bool FindPrev(DWORD posLow, DWORD posHigh, CChapterInfo &info, int *pIndex) const;
    // Puts the chapter before the first one that lies strictly beyond it,
    // so after every chapter at its position; returns its index.
    int AddByPosition(const CChapterInfo &info);
    // Puts count chapters in where AddByPosition puts them, called for each
    // in turn, in one pass over the list however many there are: a merge
    // with them sorted by position. Returns the index that chapters[0] then
    // has; -1 when count is 0. Out of memory leaves the list as it was.
    int AddByPosition(const CChapterInfo *const *chapters, size_t count);
    void Swap(CChapterData &other) {
        m_List.swap(other.m_List);
        m_Titles.swap(other.m_Titles);
        std::swap(m_fOrdered, other.m_fOrdered);
    }
    // A copy whose blocks are of their exact size.
    std::unique_ptr<CChapterData> Copy() const;
    // The units the titles' block holds, slack and unused pieces included.
    size_t TitleCapacity() const { return m_Titles.capacity(); }
    // A chapter at this time and position is in the list.
    bool Contains(DWORD time, ULONGLONG position) const;

    // Chapter index read and changed in place, for a list that shows this
    // one row by row; index lies in [0, GetCount()) (InsertAt: up to it).
    DWORD TimeAt(int index) const { return m_List[index].m_Time; }
    ULONGLONG PositionAt(int index) const {
        return MakePosition(m_List[index].m_PosLow, m_List[index].m_PosHigh);
    }
    // The title's units, not terminated.
    const wchar_t *TitleAt(int index, size_t &length) const {
        length = m_List[index].m_TitleLength;
        return m_Titles.data() + m_List[index].m_TitleOffset;
    }
    void SetTitleAt(int index, const std::wstring &title);
    void InsertAt(int index, const CChapterInfo &info);
    void RemoveAt(int index);

    // Chapter file (chapter/ChapterFile.h). Load returns null only when the
    // list itself cannot be allocated; Save returns false when the file could
    // not be written, replaced or removed, and the file on disk is then as it
    // was.
    static std::unique_ptr<CChapterData> Load(const std::wstring &path);
    bool Save(const std::wstring &path) const;

private:
    friend class CChapterFile;

    // A chapter as kept here: its title is a piece of m_Titles.
    struct CEntry {
        DWORD m_PosLow;
        DWORD m_PosHigh;
        DWORD m_Time;
        DWORD m_TitleOffset;
        DWORD m_TitleLength;
    };
    CEntry MakeEntry(const CChapterInfo &info);
    // The index of the first chapter beyond position as the searches find
    // it; the count when there is none.
    size_t FirstBeyond(ULONGLONG position) const;
    void CopyOut(const CEntry &entry, CChapterInfo &info) const;
    void NoteAdded(const CEntry &entry);

    // Indexed: the dialogs read chapters by index. The titles of all the
    // chapters lie one after another in m_Titles, so that a list of any
    // length is two blocks of memory: loading, copying and freeing it cost
    // no allocation per chapter. A list loaded or copied holds both in
    // blocks of their exact size; a title changed or a chapter removed
    // leaves its old piece unused until the list goes.
    std::vector<CEntry> m_List;
    std::wstring m_Titles;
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
