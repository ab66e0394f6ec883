#include "chapter/ChapterData.h"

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

void CChapterData::Add(const CChapterInfo &info) { m_List.push_back(info); }

bool CChapterData::GetAt(int index, CChapterInfo &info) const {
    if (index < 0 || static_cast<size_t>(index) >= m_List.size()) return false;
    CopyChapter(m_List[index], info);
    return true;
}

bool CChapterData::FindNext(DWORD posLow, DWORD posHigh, CChapterInfo &info, int *pIndex) const {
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
