// The chapter list: add order kept, look-ups by index and by position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chapter/ChapterData.h"
#include "support/Chapters.h"

namespace {

using testing_support::Chapter;

const DWORD kNoValue = 0xCDCDCDCDu;

// A caller's chapter with values that no look-up would produce, to show
// that a failed look-up leaves it alone.
CChapterInfo Untouched() { return Chapter(0xABCDEF0123456789ull, kNoValue, L"untouched"); }

void ExpectSame(const CChapterInfo &expected, const CChapterInfo &actual) {
    EXPECT_EQ(expected.m_PosLow, actual.m_PosLow);
    EXPECT_EQ(expected.m_PosHigh, actual.m_PosHigh);
    EXPECT_EQ(expected.m_Time, actual.m_Time);
    EXPECT_EQ(expected.m_Text, actual.m_Text);
}

void Fill(CChapterData &data, const std::vector<CChapterInfo> &chapters) {
    for (const CChapterInfo &chapter : chapters) data.Add(chapter);
}

enum Search { kNext, kPrev };

struct SearchCase {
    const char *list;  // which list below
    Search search;
    unsigned long long position;
    const wchar_t *found;  // title of the chapter found, null: none
    int index;
};

std::vector<CChapterInfo> List(const char *name) {
    const std::string which(name);
    if (which == "PQR")
        return {Chapter(100, 0, L"P"), Chapter(200, 0, L"Q"), Chapter(300, 0, L"R")};
    if (which == "tie")
        return {Chapter(100, 0, L"P"), Chapter(200, 0, L"Q"), Chapter(200, 0, L"R"),
                Chapter(300, 0, L"S")};
    if (which == "unsorted")
        return {Chapter(300, 0, L"P"), Chapter(100, 0, L"Q"), Chapter(200, 0, L"R")};
    if (which == "halves")
        return {Chapter(5, 0, L"small"), Chapter(0x80000000ull, 0, L"topbit"),
                Chapter(0x100000000ull, 0, L"high1"), Chapter(0xFFFFFFFFull, 0, L"lowmax")};
    return {};
}

class ChapterSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ChapterSearchTest, FindsFirstAfterOrLastBeforeInListOrder) {
    const SearchCase &c = GetParam();
    CChapterData data;
    Fill(data, List(c.list));
    const DWORD low = static_cast<DWORD>(c.position), high = static_cast<DWORD>(c.position >> 32);

    // Once with an index pointer, once with null: same answer either way.
    for (int withIndex = 1; withIndex >= 0; --withIndex) {
        SCOPED_TRACE(withIndex ? "with index" : "null index");
        CChapterInfo info = Untouched();
        int index = -77;
        int *pIndex = withIndex ? &index : nullptr;
        const bool found = c.search == kNext ? data.FindNext(low, high, info, pIndex)
                                             : data.FindPrev(low, high, info, pIndex);
        if (!c.found) {
            EXPECT_FALSE(found);
            ExpectSame(Untouched(), info);
            EXPECT_EQ(-77, index);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(c.found, info.m_Text);
        EXPECT_EQ(withIndex ? c.index : -77, index);
        CChapterInfo atIndex;
        ASSERT_TRUE(data.GetAt(c.index, atIndex));
        ExpectSame(atIndex, info);
    }
}

const SearchCase kSearches[] = {
    {"empty", kNext, 0, nullptr, 0},
    {"empty", kPrev, 0xFFFFFFFFFFFFFFFFull, nullptr, 0},
    {"PQR", kNext, 150, L"Q", 1},
    {"PQR", kNext, 200, L"R", 2},
    {"PQR", kNext, 0, L"P", 0},
    {"PQR", kNext, 300, nullptr, 0},
    {"PQR", kPrev, 200, L"P", 0},
    {"PQR", kPrev, 250, L"Q", 1},
    {"PQR", kPrev, 1000, L"R", 2},
    {"PQR", kPrev, 100, nullptr, 0},
    // Ties: a chapter at the position matches neither way; of equals the
    // first wins going forward and the last going back.
    {"tie", kNext, 150, L"Q", 1},
    {"tie", kPrev, 250, L"R", 2},
    {"tie", kNext, 200, L"S", 3},
    {"tie", kPrev, 200, L"P", 0},
    // Not sorted: the first / last match in list order, not the nearest.
    {"unsorted", kNext, 150, L"P", 0},
    {"unsorted", kPrev, 250, L"R", 2},
    {"unsorted", kPrev, 150, L"Q", 1},
    // High half first, both halves unsigned.
    {"halves", kNext, 0xFFFFFFFFull, L"high1", 2},
    {"halves", kPrev, 0x100000000ull, L"lowmax", 3},
    {"halves", kPrev, 0xFFFFFFFFull, L"topbit", 1},
    {"halves", kNext, 0x7FFFFFFFull, L"topbit", 1},
    {"halves", kNext, 0x100000000ull, nullptr, 0},
    {"halves", kPrev, 0x80000001ull, L"topbit", 1},
    {"halves", kPrev, 5, nullptr, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, ChapterSearchTest, ::testing::ValuesIn(kSearches),
                         [](const ::testing::TestParamInfo<SearchCase> &info) {
                             return std::string(info.param.list) +
                                    (info.param.search == kNext ? "_Next_" : "_Prev_") +
                                    std::to_string(info.param.position);
                         });

// The searches as defined: a walk of the list in its order. A list in
// position order is searched by halving, so lists in order, with runs of
// equal positions, and lists with one chapter out of place anywhere must all
// give what the walk gives.
int WalkNext(const std::vector<CChapterInfo> &list, unsigned long long position) {
    for (size_t i = 0; i < list.size(); ++i)
        if (PositionOf(list[i]) > position) return static_cast<int>(i);
    return -1;
}

int WalkPrev(const std::vector<CChapterInfo> &list, unsigned long long position) {
    for (size_t i = list.size(); i-- > 0;)
        if (PositionOf(list[i]) < position) return static_cast<int>(i);
    return -1;
}

TEST(ChapterSearchTest, OrderedOrNotGivesWhatAWalkInListOrderGives) {
    unsigned state = 7;
    auto next = [&state](unsigned bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    for (int round = 0; round < 300; ++round) {
        const unsigned size = next(40);
        std::vector<CChapterInfo> list;
        unsigned long long position = 0;
        for (unsigned i = 0; i < size; ++i) {
            position += next(3) * (next(2) ? 1ull : 0x100000000ull);  // runs of equals, both halves
            list.push_back(Chapter(position, 0, std::to_wstring(i)));
        }
        if (size > 0 && round % 2 == 1) SetPosition(list[next(size)], next(2) ? 0 : position + 1);
        CChapterData data;
        Fill(data, list);
        for (unsigned probe = 0; probe < 12; ++probe) {
            const unsigned long long at = size > 0 && probe % 2 == 0
                                              ? PositionOf(list[next(size)]) + next(3) - 1
                                          : next(2) ? 0
                                                    : position + next(3);
            SCOPED_TRACE(testing::Message() << "round " << round << ", position " << at);
            CChapterInfo info;
            int index = -1;
            const DWORD low = static_cast<DWORD>(at), high = static_cast<DWORD>(at >> 32);
            const int after = WalkNext(list, at), before = WalkPrev(list, at);
            EXPECT_EQ(after >= 0, data.FindNext(low, high, info, &index));
            if (after >= 0) {
                EXPECT_EQ(after, index);
            }
            index = -1;
            EXPECT_EQ(before >= 0, data.FindPrev(low, high, info, &index));
            if (before >= 0) {
                EXPECT_EQ(before, index);
            }
        }
    }
}

TEST(ChapterDataTest, GetAtCountsFromTheFrontAndRejectsOutOfRange) {
    CChapterData data;
    EXPECT_EQ(0u, data.GetCount());
    CChapterInfo info = Untouched();
    EXPECT_FALSE(data.GetAt(0, info));
    ExpectSame(Untouched(), info);

    Fill(data, List("PQR"));
    EXPECT_EQ(3u, data.GetCount());
    ASSERT_TRUE(data.GetAt(2, info));
    ExpectSame(Chapter(300, 0, L"R"), info);
    for (int bad : {3, -1, 0x7FFFFFFF, static_cast<int>(0x80000000u)}) {
        SCOPED_TRACE(bad);
        info = Untouched();
        EXPECT_FALSE(data.GetAt(bad, info));
        ExpectSame(Untouched(), info);
    }
}

TEST(ChapterDataTest, KeepsAddOrderAndOwnCopies) {
    CChapterData data;
    CChapterInfo added = Chapter(500, 9, L"first");
    data.Add(added);
    data.Add(Chapter(100, 0, L"second"));
    data.Add(Chapter(100, 0, L"second"));
    added.m_Text = L"changed after Add";

    // Searches hand out copies too: changing what one found changes nothing
    // that the next search finds.
    CChapterInfo out;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(data.FindPrev(0xFFFFFFFF, 0xFFFFFFFF, out, nullptr));
        ExpectSame(Chapter(100, 0, L"second"), out);
        out.m_Text = L"changed after FindPrev";
        out.m_PosLow = 7;
    }
    ASSERT_TRUE(data.GetAt(0, out));
    ExpectSame(Chapter(500, 9, L"first"), out);
    out.m_Text = L"changed after GetAt";
    out.m_PosLow = 1;

    const wchar_t *expected[] = {L"first", L"second", L"second"};
    ASSERT_EQ(3u, data.GetCount());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(data.GetAt(i, out));
        EXPECT_EQ(expected[i], out.m_Text);
    }
    ASSERT_TRUE(data.GetAt(0, out));
    EXPECT_EQ(500u, out.m_PosLow);
}

// A new chapter is an untitled one at the very start: no search from the
// start finds it, a search back from anywhere beyond does, and a list keeps
// its own copy whatever becomes of the chapter it was given.
TEST(ChapterInfoTest, ANewChapterIsAnUntitledOneAtTheStart) {
    CChapterInfo fresh;
    CChapterData data;
    data.Add(fresh);
    fresh.m_Text = L"titled after Add";
    fresh.m_PosLow = 5;

    CChapterInfo found = Untouched();
    EXPECT_FALSE(data.FindNext(0, 0, found, nullptr));
    ExpectSame(Untouched(), found);
    int index = -1;
    ASSERT_TRUE(data.FindPrev(1, 0, found, &index));
    EXPECT_EQ(0, index);
    ExpectSame(Chapter(0, 0, L""), found);
}

}  // namespace
