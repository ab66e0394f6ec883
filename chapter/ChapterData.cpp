#include "chapter/ChapterData.h"

#include <algorithm>

namespace {

bool IsAfter(const CChapterInfo &chapter, DWORD posLow, DWORD posHigh) {
    return PositionOf(chapter) > MakePosition(posLow, posHigh);
}

bool IsBefore(const CChapterInfo &chapter, DWORD posLow, DWORD posHigh) {
    return PositionOf(chapter) < MakePosition(posLow, posHigh);
}

// The title is copied first, so that a copy which runs out of memory leaves
// the caller's chapter as it was.
void CopyChapter(const CChapterInfo &from, CChapterInfo &to) {
    std::wstring text(from.m_Text);
    to.m_PosLow = from.m_PosLow;
    to.m_PosHigh = from.m_PosHigh;
    to.m_Time = from.m_Time;
    to.m_Text.swap(text);
}

}  // namespace

DWORD CChapterData::GetCount() const { return static_cast<DWORD>(m_List.size()); }

void CChapterData::NoteAdded(const CChapterInfo &info) {
    if (!m_List.empty() && PositionOf(info) < PositionOf(m_List.back())) m_fOrdered = false;
}

void CChapterData::Add(const CChapterInfo &info) {
    NoteAdded(info);
    m_List.push_back(info);
}

void CChapterData::Add(CChapterInfo &&info) {
    NoteAdded(info);
    m_List.push_back(std::move(info));
}

bool CChapterData::GetAt(int index, CChapterInfo &info) const {
    if (index < 0 || static_cast<size_t>(index) >= m_List.size()) return false;
    CopyChapter(m_List[index], info);
    return true;
}

// In an ordered list the first chapter beyond the position is also the first
// in list order, and the last chapter before it the last in list order.
bool CChapterData::FindNext(DWORD posLow, DWORD posHigh, CChapterInfo &info, int *pIndex) const {
    if (m_fOrdered) {
        const auto it =
            std::upper_bound(m_List.begin(), m_List.end(), MakePosition(posLow, posHigh),
                             [](ULONGLONG p, const CChapterInfo &c) { return p < PositionOf(c); });
        if (it == m_List.end()) return false;
        CopyChapter(*it, info);
        if (pIndex) *pIndex = static_cast<int>(it - m_List.begin());
        return true;
    }
    int index = 0;
    for (const CChapterInfo &chapter : m_List) {
        if (IsAfter(chapter, posLow, posHigh)) {
            CopyChapter(chapter, info);
            if (pIndex) *pIndex = index;
            return true;
        }
        ++index;
    }
    return false;
}

bool CChapterData::FindPrev(DWORD posLow, DWORD posHigh, CChapterInfo &info, int *pIndex) const {
    if (m_fOrdered) {
        const auto it =
            std::lower_bound(m_List.begin(), m_List.end(), MakePosition(posLow, posHigh),
                             [](const CChapterInfo &c, ULONGLONG p) { return PositionOf(c) < p; });
        if (it == m_List.begin()) return false;
        CopyChapter(*(it - 1), info);
        if (pIndex) *pIndex = static_cast<int>(it - m_List.begin()) - 1;
        return true;
    }
    int index = static_cast<int>(m_List.size()) - 1;
    for (auto it = m_List.rbegin(); it != m_List.rend(); ++it, --index) {
        if (IsBefore(*it, posLow, posHigh)) {
            CopyChapter(*it, info);
            if (pIndex) *pIndex = index;
            return true;
        }
    }
    return false;
}

int CChapterData::AddByPosition(const CChapterInfo &info) {
    CChapterInfo found;
    int index = static_cast<int>(m_List.size());
    FindNext(info.m_PosLow, info.m_PosHigh, found, &index);
    // In an ordered list that place keeps the order; in another the order
    // is lost already.
    m_List.insert(m_List.begin() + index, info);
    return index;
}

bool CChapterData::Contains(DWORD time, ULONGLONG position) const {
    return std::any_of(m_List.begin(), m_List.end(), [&](const CChapterInfo &c) {
        return c.m_Time == time && PositionOf(c) == position;
    });
}

void CChapterData::InsertAt(int index, CChapterInfo &&info) {
    const ULONGLONG position = PositionOf(info);
    if ((index > 0 && PositionAt(index - 1) > position) ||
        (static_cast<size_t>(index) < m_List.size() && position > PositionAt(index)))
        m_fOrdered = false;
    m_List.insert(m_List.begin() + index, std::move(info));
}

// A list that was in order stays so; one that was not may be now, which
// the searches need not know: walking finds what halving would.
void CChapterData::RemoveAt(int index) { m_List.erase(m_List.begin() + index); }
