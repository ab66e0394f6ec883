#include "chapter/ChapterData.h"

#include <algorithm>

DWORD CChapterData::GetCount() const { return static_cast<DWORD>(m_List.size()); }

// The title is appended first, so that a chapter that runs out of memory
// leaves the list as it was (the pool may have grown).
CChapterData::CEntry CChapterData::MakeEntry(const CChapterInfo &info) {
    const CEntry entry = {info.m_PosLow, info.m_PosHigh, info.m_Time,
                          static_cast<DWORD>(m_Titles.size()),
                          static_cast<DWORD>(info.m_Text.size())};
    m_Titles.append(info.m_Text);
    return entry;
}

// The title is copied first, so that a copy which runs out of memory leaves
// the caller's chapter as it was.
void CChapterData::CopyOut(const CEntry &entry, CChapterInfo &info) const {
    std::wstring text(m_Titles, entry.m_TitleOffset, entry.m_TitleLength);
    info.m_PosLow = entry.m_PosLow;
    info.m_PosHigh = entry.m_PosHigh;
    info.m_Time = entry.m_Time;
    info.m_Text.swap(text);
}

namespace {

template <typename Entry>
ULONGLONG PositionOfEntry(const Entry &entry) {
    return MakePosition(entry.m_PosLow, entry.m_PosHigh);
}

}  // namespace

void CChapterData::NoteAdded(const CEntry &entry) {
    if (!m_List.empty() && PositionOfEntry(entry) < PositionOfEntry(m_List.back()))
        m_fOrdered = false;
}

void CChapterData::Add(const CChapterInfo &info) {
    const CEntry entry = MakeEntry(info);
    NoteAdded(entry);
    m_List.push_back(entry);
}

void CChapterData::Add(DWORD posLow, DWORD posHigh, DWORD time, const wchar_t *title,
                       size_t length) {
    const CEntry entry = {posLow, posHigh, time, static_cast<DWORD>(m_Titles.size()),
                          static_cast<DWORD>(length)};
    m_Titles.append(title, length);
    NoteAdded(entry);
    m_List.push_back(entry);
}

size_t CChapterData::TakeTitles(std::wstring &&titles) {
    if (m_Titles.empty()) {
        m_Titles.swap(titles);
        return 0;
    }
    const size_t base = m_Titles.size();
    m_Titles.append(titles);
    return base;
}

void CChapterData::AddTaken(DWORD posLow, DWORD posHigh, DWORD time, size_t base,
                            DWORD titleOffset, DWORD titleLength) {
    const CEntry entry = {posLow, posHigh, time, static_cast<DWORD>(base + titleOffset),
                          titleLength};
    NoteAdded(entry);
    m_List.push_back(entry);
}

void CChapterData::Reserve(size_t chapters, size_t titleUnits) {
    m_List.reserve(m_List.size() + chapters);
    m_Titles.reserve(m_Titles.size() + titleUnits);
}

void CChapterData::Add(CChapterInfo &&info) { Add(static_cast<const CChapterInfo &>(info)); }

bool CChapterData::GetAt(int index, CChapterInfo &info) const {
    if (index < 0 || static_cast<size_t>(index) >= m_List.size()) return false;
    CopyOut(m_List[index], info);
    return true;
}

// In an ordered list the first chapter beyond the position is also the first
// in list order, and the last chapter before it the last in list order.
bool CChapterData::FindNext(DWORD posLow, DWORD posHigh, CChapterInfo &info, int *pIndex) const {
    const ULONGLONG position = MakePosition(posLow, posHigh);
    std::vector<CEntry>::const_iterator it;
    if (m_fOrdered)
        it = std::upper_bound(m_List.begin(), m_List.end(), position,
                              [](ULONGLONG p, const CEntry &c) { return p < PositionOfEntry(c); });
    else
        it = std::find_if(m_List.begin(), m_List.end(),
                          [position](const CEntry &c) { return PositionOfEntry(c) > position; });
    if (it == m_List.end()) return false;
    CopyOut(*it, info);
    if (pIndex) *pIndex = static_cast<int>(it - m_List.begin());
    return true;
}

bool CChapterData::FindPrev(DWORD posLow, DWORD posHigh, CChapterInfo &info, int *pIndex) const {
    const ULONGLONG position = MakePosition(posLow, posHigh);
    int index = -1;
    if (m_fOrdered) {
        const auto it =
            std::lower_bound(m_List.begin(), m_List.end(), position,
                             [](const CEntry &c, ULONGLONG p) { return PositionOfEntry(c) < p; });
        index = static_cast<int>(it - m_List.begin()) - 1;
    } else {
        for (index = static_cast<int>(m_List.size()) - 1; index >= 0; --index)
            if (PositionOfEntry(m_List[index]) < position) break;
    }
    if (index < 0) return false;
    CopyOut(m_List[index], info);
    if (pIndex) *pIndex = index;
    return true;
}

int CChapterData::AddByPosition(const CChapterInfo &info) {
    CChapterInfo found;
    int index = static_cast<int>(m_List.size());
    FindNext(info.m_PosLow, info.m_PosHigh, found, &index);
    // In an ordered list that place keeps the order; in another the order
    // is lost already.
    m_List.reserve(m_List.size() + 1);
    m_List.insert(m_List.begin() + index, MakeEntry(info));
    return index;
}

bool CChapterData::Contains(DWORD time, ULONGLONG position) const {
    return std::any_of(m_List.begin(), m_List.end(), [&](const CEntry &c) {
        return c.m_Time == time && PositionOfEntry(c) == position;
    });
}

void CChapterData::SetTitleAt(int index, const std::wstring &title) {
    const DWORD offset = static_cast<DWORD>(m_Titles.size());
    m_Titles.append(title);
    m_List[index].m_TitleOffset = offset;
    m_List[index].m_TitleLength = static_cast<DWORD>(title.size());
}

void CChapterData::InsertAt(int index, const CChapterInfo &info) {
    const ULONGLONG position = PositionOf(info);
    m_List.reserve(m_List.size() + 1);
    const CEntry entry = MakeEntry(info);
    if ((index > 0 && PositionAt(index - 1) > position) ||
        (static_cast<size_t>(index) < m_List.size() && position > PositionAt(index)))
        m_fOrdered = false;
    m_List.insert(m_List.begin() + index, entry);
}

// A list that was in order stays so; one that was not may be now, which
// the searches need not know: walking finds what halving would.
void CChapterData::RemoveAt(int index) { m_List.erase(m_List.begin() + index); }
