// The skipped segments of a recording's chapters. A chapter whose title
// matches a skip title starts a segment, which runs, by position, to the next
// chapter whose title does not: consecutive matching chapters make one
// segment, and one with no chapter after it that does not match has nowhere
// to end and is not skipped.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "chapter/ChapterData.h"
#include "skip/SkipTitles.h"

struct CSkipSegment {
    // The first matching chapter.
    ULONGLONG m_StartPosition = 0;
    DWORD m_StartTime = 0;
    // The chapter that ends it, which plays.
    ULONGLONG m_EndPosition = 0;
    DWORD m_EndTime = 0;
};

bool operator==(const CSkipSegment &a, const CSkipSegment &b);

class CSkipPlan {
public:
    CSkipPlan() = default;
    CSkipPlan(const CChapterData &chapters, const CSkipTitles &titles);

    // In playing order.
    const std::vector<CSkipSegment> &Segments() const { return m_Segments; }
    // Chapter index of the list the plan was made from lies in a segment.
    bool IsSkipped(int index) const;
    // The chapters of that list that are not skipped, in its order.
    std::unique_ptr<CChapterData> Remaining(const CChapterData &chapters) const;

private:
    std::vector<CSkipSegment> m_Segments;
    std::vector<bool> m_Skipped;
};
