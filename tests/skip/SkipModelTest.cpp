// Which chapters are skipped and when: the titles' matching, the segments
// made of a chapter list, and the watch's decisions from the looks it is
// given. Plain objects, no window and no driver.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skip/SkipPlan.h"
#include "skip/SkipTitles.h"
#include "skip/SkipWatch.h"
#include "support/Chapters.h"

using namespace testing_support;

namespace {

TEST(SkipTitlesTest, WholeTitlesLetterCaseAndWidthAsideWithWildcards) {
    const struct {
        const wchar_t *pattern;
        const wchar_t *title;
        bool matches;
    } cases[] = {
        {L"CM", L"CM", true},
        {L"CM", L"cm", true},
        {L"CM", L"ＣＭ", true},
        {L"ＣＭ", L"cM", true},
        {L"cm", L"ｃｍ", true},
        {L"CM", L"CM明け", false},
        {L"CM", L"本編CM", false},
        {L"CM", L"C", false},
        {L"CM", L"", false},
        {L"CM*", L"CM明け", true},
        {L"CM*", L"CM", true},
        {L"*CM*", L"本編ＣＭ前", true},
        {L"*CM", L"本編cm", true},
        {L"C?", L"CM", true},
        {L"C?", L"C", false},
        {L"C?", L"CMM", false},
        {L"C＊", L"CM2", true},
        {L"C？", L"Cm", true},
        {L"予告", L"予告", true},
        {L"予告", L"次回予告", false},
        {L"*予告", L"次回予告", true},
        {L"提供", L"提供", true},
        {L"ｽﾎﾟﾝｻｰ", L"スポンサー", true},
        {L"スポンサー", L"ｽﾎﾟﾝｻｰ", true},
        {L"?ー", L"ﾊﾟｰ", true},
        {L"a*b*c", L"axxbyyc", true},
        {L"a*b*c", L"axxbyy", false},
        {L"**", L"", true},
        {L"*", L"anything", true},
        {L"?", L"\xD83D\xDE00", true},
        {L"??", L"\xD83D\xDE00", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "pattern " << ::testing::PrintToString(std::wstring(c.pattern)) << " title "
                     << ::testing::PrintToString(std::wstring(c.title)));
        const CSkipTitles titles({c.pattern});
        EXPECT_EQ(c.matches, titles.Matches(c.title));
    }
}

TEST(SkipTitlesTest, AnyPatternOfTheListMatchesAndBlankOnesAreLeftOut) {
    const CSkipTitles titles({L"CM", L"  ", L"", L"提供*"});
    EXPECT_TRUE(titles.Matches(L"cm"));
    EXPECT_TRUE(titles.Matches(L"提供クレジット"));
    EXPECT_FALSE(titles.Matches(L"本編"));
    EXPECT_FALSE(titles.Matches(L""));
    EXPECT_TRUE(CSkipTitles({L" ", L""}).Empty());
    EXPECT_FALSE(CSkipTitles().Matches(L"CM"));
}

// Titles of the chapters in playing order (positions 1000 apart, times 10 s
// apart), and which of them the plan skips with the segments it makes.
struct PlanCase {
    const char *what;
    std::vector<std::wstring> titles;
    std::vector<bool> skipped;
    // Each segment as the indices of its first and its ending chapter.
    std::vector<std::pair<int, int>> segments;
};

std::unique_ptr<CChapterData> Titled(const std::vector<std::wstring> &titles) {
    std::vector<CChapterInfo> chapters;
    for (size_t i = 0; i < titles.size(); ++i)
        chapters.push_back(Chapter((i + 1) * 1000, static_cast<DWORD>(i) * 10000, titles[i]));
    return ChapterList(chapters);
}

TEST(SkipPlanTest, SegmentsRunToTheNextChapterThatDoesNotMatch) {
    const PlanCase cases[] = {
        {"one commercial", {L"本編", L"CM", L"本編"}, {false, true, false}, {{1, 2}}},
        {"consecutive matches are one segment",
         {L"A", L"CM", L"ｃｍ", L"CM", L"B"},
         {false, true, true, true, false},
         {{1, 4}}},
        {"two segments", {L"CM", L"A", L"CM", L"B"}, {true, false, true, false}, {{0, 1}, {2, 3}}},
        {"a last segment has no end",
         {L"A", L"CM", L"B", L"CM", L"CM"},
         {false, true, false, false, false},
         {{1, 2}}},
        {"nothing but commercials", {L"CM", L"CM"}, {false, false}, {}},
        {"none matches", {L"A", L"B"}, {false, false}, {}},
    };
    const CSkipTitles skip({L"CM"});
    for (const PlanCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CChapterData> chapters = Titled(c.titles);
        const CSkipPlan plan(*chapters, skip);
        for (size_t i = 0; i < c.skipped.size(); ++i)
            EXPECT_EQ(c.skipped[i], plan.IsSkipped(static_cast<int>(i))) << "chapter " << i;
        ASSERT_EQ(c.segments.size(), plan.Segments().size());
        for (size_t i = 0; i < c.segments.size(); ++i) {
            const CSkipSegment &segment = plan.Segments()[i];
            EXPECT_EQ(chapters->PositionAt(c.segments[i].first), segment.m_StartPosition);
            EXPECT_EQ(chapters->TimeAt(c.segments[i].first), segment.m_StartTime);
            EXPECT_EQ(chapters->PositionAt(c.segments[i].second), segment.m_EndPosition);
            EXPECT_EQ(chapters->TimeAt(c.segments[i].second), segment.m_EndTime);
        }
    }
}

// The list keeps the order chapters were added in; the segments follow the
// positions. The remaining chapters keep the list's order.
TEST(SkipPlanTest, SegmentsFollowPositionsWhateverTheListOrder) {
    const std::unique_ptr<CChapterData> chapters = ChapterList({
        Chapter(3000, 30000, L"B"),
        Chapter(2000, 20000, L"CM"),
        Chapter(1000, 10000, L"A"),
        Chapter(2500, 25000, L"cm"),
    });
    const CSkipPlan plan(*chapters, CSkipTitles({L"CM"}));
    ASSERT_EQ(1u, plan.Segments().size());
    EXPECT_EQ(2000u, plan.Segments()[0].m_StartPosition);
    EXPECT_EQ(3000u, plan.Segments()[0].m_EndPosition);
    EXPECT_TRUE(plan.IsSkipped(1));
    EXPECT_TRUE(plan.IsSkipped(3));
    const std::unique_ptr<CChapterData> remaining = plan.Remaining(*chapters);
    ASSERT_EQ(2u, remaining->GetCount());
    EXPECT_EQ(3000u, remaining->PositionAt(0));
    EXPECT_EQ(1000u, remaining->PositionAt(1));
}

// A segment that would end where it starts, or at a time before its start,
// is no segment: the seek would go nowhere, or back.
TEST(SkipPlanTest, ASegmentThatEndsWhereItStartsIsNone) {
    const std::unique_ptr<CChapterData> samePlace =
        ChapterList({Chapter(1000, 10000, L"CM"), Chapter(1000, 10000, L"A")});
    EXPECT_TRUE(CSkipPlan(*samePlace, CSkipTitles({L"CM"})).Segments().empty());
    const std::unique_ptr<CChapterData> timeBack =
        ChapterList({Chapter(1000, 20000, L"CM"), Chapter(2000, 10000, L"A")});
    const CSkipPlan plan(*timeBack, CSkipTitles({L"CM"}));
    EXPECT_TRUE(plan.Segments().empty());
    EXPECT_FALSE(plan.IsSkipped(0));
}

// One segment from 60 s (position 6000) to 90 s (position 9000).
std::vector<CSkipSegment> OneSegment() {
    CSkipSegment segment;
    segment.m_StartPosition = 6000;
    segment.m_StartTime = 60000;
    segment.m_EndPosition = 9000;
    segment.m_EndTime = 90000;
    return {segment};
}

// Looks as (tick, time) pairs; what the last one does.
struct LookCase {
    const char *what;
    std::vector<std::pair<DWORD, DWORD>> looks;
    bool seeks;
};

TEST(SkipWatchTest, OnlyPlayAcrossAStartSkips) {
    const LookCase cases[] = {
        {"played across the start", {{1000, 59500}, {2000, 60500}}, true},
        {"played across, looks 2 s apart", {{1000, 59000}, {3000, 61000}}, true},
        {"played onto the start", {{1000, 59000}, {2000, 60000}}, true},
        {"a seek into the segment", {{1000, 20000}, {2000, 70000}}, false},
        {"a seek from just before into it", {{1000, 58000}, {2000, 65000}}, false},
        {"the first look is inside", {{1000, 65000}}, false},
        {"already inside", {{1000, 61000}, {2000, 62000}}, false},
        {"a seek back across the start", {{1000, 80000}, {2000, 59000}}, false},
        {"still before", {{1000, 58000}, {2000, 59000}}, false},
        {"past the end in one look", {{1000, 59000}, {2000, 95000}}, false},
    };
    for (const LookCase &c : cases) {
        SCOPED_TRACE(c.what);
        CSkipWatch watch;
        watch.SetSegments(OneSegment());
        CSkipWatch::CLook look;
        for (const auto &at : c.looks) look = watch.Look(at.first, at.second, 1000);
        EXPECT_EQ(c.seeks, look.m_fSeek);
        if (c.seeks) {
            EXPECT_EQ(9000u, look.m_SeekTo);
        }
    }
}

// Far from a start the watch keeps its period; within one period of it,
// the next look falls just after the start; paused, late enough after the
// start that play resumed right after the look has played no more than
// kPausedLateMs of it; paused far from it, the period again. Right after a
// skip it looks again at once, for a start near where the seek lands.
TEST(SkipWatchTest, LooksComeOftenerOnlyNearAStart) {
    CSkipWatch watch;
    watch.SetSegments(OneSegment());
    EXPECT_EQ(1000u, watch.Look(1000, 10000, 1000).m_NextLookMs);
    EXPECT_EQ(1000u, watch.Look(2000, 11000, 1000).m_NextLookMs);
    EXPECT_EQ(1000u, watch.Look(3000, 11000, 1000).m_NextLookMs) << "paused far from it";
    EXPECT_EQ(405u, watch.Look(50600, 59600, 1000).m_NextLookMs) << "400 ms before the start";
    EXPECT_EQ(CSkipWatch::kMinLookMs, watch.Look(51003, 59998, 1000).m_NextLookMs);
    EXPECT_EQ(2u + CSkipWatch::kPausedLateMs, watch.Look(52003, 59998, 1000).m_NextLookMs)
        << "paused 2 ms before it";
    EXPECT_EQ(905u, watch.Look(53003, 59100, 1000).m_NextLookMs) << "sought back";
    EXPECT_EQ(1000u, watch.Look(54003, 59100, 1000).m_NextLookMs) << "paused 900 ms before it";
    const CSkipWatch::CLook skip = watch.Look(54903, 60000, 1000);
    EXPECT_TRUE(skip.m_fSeek);
    EXPECT_EQ(CSkipWatch::kMinLookMs, skip.m_NextLookMs) << "after a skip";
    CSkipWatch none;
    EXPECT_EQ(1000u, none.Look(1000, 59600, 1000).m_NextLookMs) << "no segments";
}

// A segment's end that lies at or before the driver's position when play
// crosses its start (its chapters lie further before their times than it
// is long) is no place to skip to: the seek would go back or nowhere.
TEST(SkipWatchTest, NoSkipGoesBackOrNowhere) {
    const struct {
        const char *what;
        ULONGLONG position;
        bool seeks;
    } cases[] = {
        {"position not known", 0, true},
        {"before the end", 8999, true},
        {"at the end", 9000, false},
        {"past the end", 9500, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CSkipWatch watch;
        watch.SetSegments(OneSegment());
        watch.Look(1000, 59500, 1000, c.position);
        EXPECT_EQ(c.seeks, watch.Look(2000, 60500, 1000, c.position).m_fSeek);
        EXPECT_EQ(c.seeks, watch.HasSkipped());
    }
}

TEST(SkipWatchTest, ASeekOfThePlugInIsNoPlay) {
    CSkipWatch watch;
    watch.SetSegments(OneSegment());
    watch.Look(1000, 59800, 1000);
    watch.Seeked();
    EXPECT_FALSE(watch.Look(1300, 60100, 1000).m_fSeek);
}

// Back to the start of the segment skipped last while the playing time lies
// within it or at most 60 s past its end; that segment then plays once
// across its start, and is skipped again once playback has left it.
TEST(SkipWatchTest, TheWayBackLetsTheSegmentPlayOnce) {
    const struct {
        const char *what;
        DWORD time;
        bool back;
    } cases[] = {
        {"just after the skip", 89000, true}, {"at the end", 90000, true},
        {"60 s past the end", 150000, true},  {"past 60 s", 150001, false},
        {"before the segment", 50000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CSkipWatch watch;
        watch.SetSegments(OneSegment());
        watch.Look(1000, 59900, 1000);
        ASSERT_TRUE(watch.Look(1200, 60100, 1000).m_fSeek);
        ULONGLONG position = 0;
        EXPECT_EQ(c.back, watch.TakeBack(c.time, position));
        if (c.back) {
            EXPECT_EQ(6000u, position);
        }
    }

    CSkipWatch watch;
    watch.SetSegments(OneSegment());
    watch.Look(1000, 59900, 1000);
    ASSERT_TRUE(watch.Look(1200, 60100, 1000).m_fSeek);
    ULONGLONG position = 0;
    ASSERT_TRUE(watch.TakeBack(95000, position));
    EXPECT_FALSE(watch.TakeBack(95000, position)) << "once";
    // The way back lands a little before the start and plays across it.
    watch.Look(2000, 59500, 1000);
    EXPECT_FALSE(watch.Look(3000, 60500, 1000).m_fSeek);
    EXPECT_FALSE(watch.Look(4000, 61500, 1000).m_fSeek);
    EXPECT_FALSE(watch.Look(32500, 90000, 1000).m_fSeek) << "played to its end";
    // Left: the next crossing skips it again.
    watch.Seeked();
    watch.Look(40000, 59500, 1000);
    EXPECT_TRUE(watch.Look(41000, 60500, 1000).m_fSeek);
}

TEST(SkipWatchTest, ForgetDropsTheWayBack) {
    CSkipWatch watch;
    watch.SetSegments(OneSegment());
    watch.Look(1000, 59900, 1000);
    ASSERT_TRUE(watch.Look(1200, 60100, 1000).m_fSeek);
    watch.Forget();
    ULONGLONG position = 0;
    EXPECT_FALSE(watch.TakeBack(90000, position));
}

}  // namespace
