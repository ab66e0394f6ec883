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

// The reader's text grew by doubling as it was read; a list kept for as
// long as its recording plays holds its titles in a block of their size.
size_t CChapterData::TakeTitles(std::wstring &&titles) {
    if (m_Titles.empty()) {
        m_Titles.swap(titles);
        m_Titles.shrink_to_fit();
        return 0;
    }
    const size_t base = m_Titles.size();
    m_Titles.append(titles);
    return base;
}

void CChapterData::AddTaken(DWORD posLow, DWORD posHigh, DWORD time, size_t base, DWORD titleOffset,
                            DWORD titleLength) {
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
size_t CChapterData::FirstBeyond(ULONGLONG position) const {
    std::vector<CEntry>::const_iterator it;
    if (m_fOrdered)
        it = std::upper_bound(m_List.begin(), m_List.end(), position,
                              [](ULONGLONG p, const CEntry &c) { return p < PositionOfEntry(c); });
    else
        it = std::find_if(m_List.begin(), m_List.end(),
                          [position](const CEntry &c) { return PositionOfEntry(c) > position; });
    return static_cast<size_t>(it - m_List.begin());
}

bool CChapterData::FindNext(DWORD posLow, DWORD posHigh, CChapterInfo &info, int *pIndex) const {
    const size_t index = FirstBeyond(MakePosition(posLow, posHigh));
    if (index == m_List.size()) return false;
    CopyOut(m_List[index], info);
    if (pIndex) *pIndex = static_cast<int>(index);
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
    const size_t index = FirstBeyond(PositionOf(info));
    // In an ordered list that place keeps the order; in another the order
    // is lost already. The vector grows by its own rule: a room made for
    // one more at each insert copied the whole list every time.
    m_List.insert(m_List.begin() + index, MakeEntry(info));
    return static_cast<int>(index);
}

namespace {

// Sorts the entries by position, those at one position in their order: a
// radix sort, eight bits at a time from the lowest, passing over the bytes
// in which all positions agree (the high ones, mostly). It takes a few
// passes over the entries where a comparison sort of as many takes about
// seventeen rounds of comparisons.
template <typename Entry>
void SortByPosition(std::vector<Entry> &entries) {
    static const int kDigits = 8;
    std::vector<size_t> counts(kDigits * 256);
    for (const Entry &entry : entries) {
        const ULONGLONG position = PositionOfEntry(entry);
        for (int digit = 0; digit < kDigits; ++digit)
            ++counts[digit * 256 + ((position >> (8 * digit)) & 0xFF)];
    }
    std::vector<Entry> other;
    for (int digit = 0; digit < kDigits; ++digit) {
        size_t *const begin = &counts[digit * 256];
        if (std::find(begin, begin + 256, entries.size()) != begin + 256) continue;
        size_t start = 0;
        for (int value = 0; value < 256; ++value) {
            const size_t n = begin[value];
            begin[value] = start;
            start += n;
        }
        other.resize(entries.size());
        const int shift = 8 * digit;
        for (const Entry &entry : entries)
            other[begin[(PositionOfEntry(entry) >> shift) & 0xFF]++] = entry;
        entries.swap(other);
    }
}

}  // namespace

// One chapter after another, each would go before the first chapter that
// lies beyond it. All chapters before that one lie at or before it, so it
// is also the first whose position, or that of any chapter before it, lies
// beyond: the list's running greatest position, which never goes down, is
// the key of a plain merge, in which a chapter put in leaves the keys of
// those after it as they were. The new chapters go in by position, those
// at one position in their own order, each after every chapter whose key is
// not beyond it. Their titles go into the block in the order given, each
// read once where it lies; only the entries are sorted.
int CChapterData::AddByPosition(const CChapterInfo *const *chapters, size_t count) {
    if (count == 0) return -1;
    size_t titleUnits = 0;
    for (size_t i = 0; i < count; ++i) titleUnits += chapters[i]->m_Text.size();
    std::vector<CEntry> added(count);
    // The pool may grow for a list that then runs out of memory; the list
    // stays as it was.
    m_Titles.reserve(m_Titles.size() + titleUnits);
    for (size_t i = 0; i < count; ++i) {
        const CChapterInfo &info = *chapters[i];
        added[i] =
            CEntry{info.m_PosLow, info.m_PosHigh, info.m_Time, static_cast<DWORD>(m_Titles.size()),
                   static_cast<DWORD>(info.m_Text.size())};
        m_Titles.append(info.m_Text.data(), info.m_Text.size());
    }
    const ULONGLONG firstPosition = PositionOfEntry(added[0]);
    auto before = [](const CEntry &a, const CEntry &b) {
        return PositionOfEntry(a) < PositionOfEntry(b);
    };
    if (std::is_sorted(added.begin(), added.end(), before)) {
    } else if (std::is_sorted(added.rbegin(), added.rend(), before)) {
        // Latest first: turned round, with the chapters at one position
        // turned back into their order.
        std::reverse(added.begin(), added.end());
        for (auto run = added.begin(); run != added.end();) {
            auto end = run + 1;
            while (end != added.end() && PositionOfEntry(*end) == PositionOfEntry(*run)) ++end;
            std::reverse(run, end);
            run = end;
        }
    } else {
        SortByPosition(added);
    }
    // chapters[0] is the first of the new ones at its position.
    int first = -1;
    if (m_List.empty()) {
        m_List.swap(added);
        for (size_t i = 0; first < 0; ++i)
            if (PositionOfEntry(m_List[i]) == firstPosition) first = static_cast<int>(i);
        return first;
    }
    std::vector<CEntry> merged;
    merged.reserve(m_List.size() + count);
    ULONGLONG key = 0;
    size_t old = 0;
    for (const CEntry &entry : added) {
        const ULONGLONG position = PositionOfEntry(entry);
        for (; old < m_List.size(); ++old) {
            key = std::max(key, PositionOfEntry(m_List[old]));
            if (key > position) break;
            merged.push_back(m_List[old]);
        }
        if (first < 0 && position == firstPosition) first = static_cast<int>(merged.size());
        merged.push_back(entry);
    }
    merged.insert(merged.end(), m_List.begin() + old, m_List.end());
    m_List.swap(merged);
    return first;
}

std::unique_ptr<CChapterData> CChapterData::Copy() const {
    std::unique_ptr<CChapterData> copy(new CChapterData);
    copy->m_List.reserve(m_List.size());
    copy->m_List = m_List;
    copy->m_Titles.reserve(m_Titles.size());
    copy->m_Titles = m_Titles;
    copy->m_fOrdered = m_fOrdered;
    return copy;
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
    const CEntry entry = MakeEntry(info);
    if ((index > 0 && PositionAt(index - 1) > position) ||
        (static_cast<size_t>(index) < m_List.size() && position > PositionAt(index)))
        m_fOrdered = false;
    m_List.insert(m_List.begin() + index, entry);
}

// A list that was in order stays so; one that was not may be now, which
// the searches need not know: walking finds what halving would.
void CChapterData::RemoveAt(int index) { m_List.erase(m_List.begin() + index); }
