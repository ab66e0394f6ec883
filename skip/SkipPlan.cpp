#include "skip/SkipPlan.h"

#include <algorithm>
#include <numeric>

bool operator==(const CSkipSegment &a, const CSkipSegment &b) {
    return a.m_StartPosition == b.m_StartPosition && a.m_StartTime == b.m_StartTime &&
           a.m_EndPosition == b.m_EndPosition && a.m_EndTime == b.m_EndTime;
}

// The list keeps the order chapters were added in: the segments follow the
// positions, and chapters at one position keep their order. A segment that
// would end where it starts, or at a time not after its start, skips nothing
// and is left out, so that no seek goes nowhere or back.
CSkipPlan::CSkipPlan(const CChapterData &chapters, const CSkipTitles &titles) {
    const int count = static_cast<int>(chapters.GetCount());
    m_Skipped.assign(static_cast<size_t>(count), false);
    if (titles.Empty() || count == 0) return;
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return chapters.PositionAt(a) < chapters.PositionAt(b); });
    std::vector<int> open;
    for (int index : order) {
        size_t length = 0;
        const wchar_t *title = chapters.TitleAt(index, length);
        if (titles.Matches(title, length)) {
            open.push_back(index);
            continue;
        }
        if (open.empty()) continue;
        CSkipSegment segment;
        segment.m_StartPosition = chapters.PositionAt(open.front());
        segment.m_StartTime = chapters.TimeAt(open.front());
        segment.m_EndPosition = chapters.PositionAt(index);
        segment.m_EndTime = chapters.TimeAt(index);
        if (segment.m_EndPosition > segment.m_StartPosition &&
            segment.m_EndTime > segment.m_StartTime) {
            m_Segments.push_back(segment);
            for (int skipped : open) m_Skipped[static_cast<size_t>(skipped)] = true;
        }
        open.clear();
    }
}

bool CSkipPlan::IsSkipped(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_Skipped.size() &&
           m_Skipped[static_cast<size_t>(index)];
}

std::unique_ptr<CChapterData> CSkipPlan::Remaining(const CChapterData &chapters) const {
    std::unique_ptr<CChapterData> remaining(new CChapterData);
    const int count = static_cast<int>(chapters.GetCount());
    for (int i = 0; i < count; ++i) {
        if (IsSkipped(i)) continue;
        size_t length = 0;
        const wchar_t *title = chapters.TitleAt(i, length);
        const ULONGLONG position = chapters.PositionAt(i);
        remaining->Add(static_cast<DWORD>(position), static_cast<DWORD>(position >> 32),
                       chapters.TimeAt(i), title, length);
    }
    return remaining;
}
