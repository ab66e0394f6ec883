// Skipping while playing, on the plug-in object switched on with its watch
// on a timer, and the stand-in driver playing at a steady rate (a byte a
// microsecond: a position of n * 1000 plays at n ms). Each case plays a few
// seconds of real time.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fakedriver/FakeDriver.h"
#include "plugin/TavrelChapter.h"
#include "res/resource.h"
#include "settings/PluginSettings.h"
#include "skip/SkipWatch.h"
#include "support/BackgroundKit.h"
#include "support/CallSpies.h"
#include "support/Chapters.h"
#include "support/ListColumns.h"
#include "support/PluginProbe.h"
#include "support/TestFiles.h"

using namespace testing_support;

namespace {

const DWORD kRate = 1000000;
ULONGLONG At(DWORD ms) { return static_cast<ULONGLONG>(ms) * 1000; }

typedef std::vector<std::pair<DWORD, std::wstring>> Titles;

class SkipPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_Folder.Path().empty());
        ::CreateDirectoryW(ChapterFolder().c_str(), nullptr);
        m_Probe.ChapterFolder() = ChapterFolder();
        m_Probe.SettingsFile() = SettingsFile();
        ASSERT_TRUE(m_Driver.Create());
    }
    void TearDown() override {
        m_Driver.Play(0);
        Enable(false);
    }

    std::wstring ChapterFolder() const { return m_Folder / L"Chapter"; }
    std::wstring SettingsFile() const { return m_Folder / L"Tavrel_Chapter.ini"; }
    void Enable(bool on) {
        CTavrelChapter::EventCallback(TVTest::EVENT_PLUGINENABLE, on ? 1 : 0, 0, &m_Plugin);
    }
    // Skipping on or off with these titles, in the settings file, and the
    // plug-in switched on to read it.
    // Each case plays a recording of its own: the plug-in keeps the chapters
    // of a recording played on while its name stays.
    void Start(bool skip, const std::vector<std::wstring> &skipTitles = {L"CM"},
               bool pickup = true) {
        m_Recording = m_Folder / (L"rec" + std::to_wstring(++m_Cases) + L".ts");
        CPluginSettings settings;
        settings.m_fPickup = pickup;
        settings.m_fSkip = skip;
        settings.m_SkipTitles = skipTitles;
        ASSERT_TRUE(WriteSettings(SettingsFile(), settings));
        Enable(true);
    }
    // The recording's chapters: each at a position that plays at its time,
    // or, with an offset, at the time that much after its position's (as
    // 追加 puts a chapter).
    void WriteChapters(const Titles &titles, DWORD offsetMs = 0) {
        std::vector<CChapterInfo> chapters;
        for (const auto &t : titles)
            chapters.push_back(Chapter(At(t.first), t.first + offsetMs, t.second));
        ASSERT_TRUE(ChapterList(chapters)->Save(m_Probe.Session().ChapterFileOf(m_Recording)));
    }
    void PlayFrom(DWORD ms) {
        ASSERT_TRUE(m_Driver.SetFileName(m_Recording));
        ASSERT_TRUE(m_Driver.SetPosition(static_cast<DWORD>(At(ms)), 0));
        ASSERT_TRUE(m_Driver.Play(kRate));
    }
    DWORD TimeNow() {
        DWORD time = 0;
        m_Driver.GetTime(time);
        return time;
    }
    // Plays on, the host's messages delivered, until the driver's time is
    // past ms or a seek came; true for a seek.
    bool PlayUntil(DWORD ms) {
        const size_t seeks = m_Driver.SeekCount();
        PumpUntil([&] { return m_Driver.SeekCount() > seeks || TimeNow() >= ms; }, ms + 10000);
        return m_Driver.SeekCount() > seeks;
    }
    ULONGLONG LastSeek() {
        CFakeDriver::SeekRequest request = {};
        m_Driver.LastSeek(request);
        return MakePosition(request.PosLow, request.PosHigh);
    }
    ULONGLONG LastSeekFrom() {
        ULONGLONG from = 0;
        m_Driver.LastSeekFrom(from);
        return from;
    }
    void Command(int id) { CTavrelChapter::EventCallback(TVTest::EVENT_COMMAND, id, 0, &m_Plugin); }

    CTempFolder m_Folder{L"skip"};
    std::wstring m_Recording;
    int m_Cases = 0;
    CFakeDriver m_Driver;
    CTavrelChapter m_Plugin;
    CTavrelChapterProbe m_Probe{m_Plugin};
};

// Played across a segment's start, the driver is asked to seek to its end
// with at most 300 ms of it played; whatever the titles' width and case,
// by wildcards, and consecutive matches as one segment.
TEST_F(SkipPlayTest, PlayAcrossASegmentsStartSkipsItWithin300Ms) {
    const struct {
        const char *what;
        std::vector<std::wstring> skipTitles;
        Titles chapters;
    } cases[] = {
        {"a commercial", {L"CM"}, {{0, L"本編"}, {2500, L"CM"}, {5000, L"本編"}}},
        {"width and case", {L"CM"}, {{0, L"A"}, {2500, L"ｃＭ"}, {5000, L"B"}}},
        {"wildcards", {L"提供*", L"*予告"}, {{0, L"A"}, {2500, L"提供クレジット"}, {5000, L"B"}}},
        {"consecutive matches",
         {L"CM"},
         {{0, L"A"}, {2500, L"CM"}, {3000, L"ＣＭ"}, {3500, L"cm"}, {5000, L"B"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Start(true, c.skipTitles);
        WriteChapters(c.chapters);
        m_Driver.ClearSeeks();
        PlayFrom(1200);
        ASSERT_TRUE(PlayUntil(4000)) << "no skip";
        EXPECT_EQ(At(5000), LastSeek());
        const ULONGLONG from = LastSeekFrom();
        EXPECT_GE(from, At(2500));
        EXPECT_LE(from, At(2800)) << "played " << (from - At(2500)) / 1000 << " ms of it";
        EXPECT_FALSE(PlayUntil(6500)) << "one segment, one seek";
        m_Driver.Play(0);
        Enable(false);
    }
}

// The chapters skipped reach the watch from the worker: no turn looks at a
// file on the host's thread, whether the pickup is on or off, and a chapter
// file that another program rewrites during play is followed.
TEST_F(SkipPlayTest, TheSkipFollowsTheChapterFileWithNoLookOnTheHostsThread) {
    for (bool pickup : {true, false}) {
        SCOPED_TRACE(pickup ? "the pickup on" : "the pickup off");
        Start(true, {L"CM"}, pickup);
        WriteChapters({{0, L"A"}, {2500, L"CM"}, {5000, L"B"}});
        CFileLooks looks(::GetModuleHandleW(nullptr));
        ASSERT_TRUE(looks.Installed());
        m_Driver.ClearSeeks();
        long before = looks.OnThisThread();
        PlayFrom(1200);
        ASSERT_TRUE(PlayUntil(4000)) << "no skip";
        EXPECT_EQ(At(5000), LastSeek());
        long watched = looks.OnThisThread() - before;
        // Another program's write, during play.
        WriteChapters({{0, L"A"}, {2500, L"CM"}, {5000, L"B"}, {8000, L"CM"}, {10000, L"C"}});
        before = looks.OnThisThread();
        ASSERT_TRUE(PlayUntil(9500)) << "the new stretch not skipped";
        EXPECT_EQ(At(10000), LastSeek());
        watched += looks.OnThisThread() - before;
        EXPECT_EQ(0, watched) << "looks at files on the host's thread";
        m_Driver.Play(0);
        Enable(false);
    }
}

// The watch does not lose a crossing by play: not after a pause just before
// the start (looking only once a period while paused, it saw the resumed
// play late; the pauses end at three points of the period's thirds, so that
// one of them comes right after a look), nor right after a skip that landed
// less than its period before the next segment (it saw the landing only a
// period later, past that start).
TEST_F(SkipPlayTest, EveryCrossingByPlayIsSkippedWithin300Ms) {
    const Titles one = {{0, L"A"}, {3000, L"CM"}, {6000, L"B"}};
    const struct {
        const char *what;
        Titles chapters;
        DWORD pauseMs;  // 200 ms before the start; 0: no pause
        DWORD start;    // of the segment watched
        DWORD end;
    } cases[] = {
        {"resumed after a pause of 1.2 s", one, 1200, 3000, 6000},
        {"resumed after a pause of 1.5 s", one, 1500, 3000, 6000},
        {"resumed after a pause of 1.8 s", one, 1800, 3000, 6000},
        {"600 ms after the end of a segment skipped",
         {{0, L"A"}, {2500, L"CM"}, {4000, L"B"}, {4600, L"CM"}, {7000, L"C"}},
         0,
         4600,
         7000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Start(true);
        WriteChapters(c.chapters);
        m_Driver.ClearSeeks();
        PlayFrom(1200);
        if (c.pauseMs != 0) {
            ASSERT_FALSE(PlayUntil(c.start - 200));
            ASSERT_TRUE(m_Driver.Play(0));
            PumpFor(c.pauseMs);
            ASSERT_TRUE(m_Driver.Play(kRate));
        }
        ASSERT_TRUE(PumpUntil([&] { return LastSeek() == At(c.end); }, 8000)) << "no skip";
        const ULONGLONG from = LastSeekFrom();
        EXPECT_GE(from, At(c.start));
        EXPECT_LE(from, At(c.start + 300))
            << "played " << (from - At(c.start)) / 1000 << " ms of it";
        m_Driver.Play(0);
        Enable(false);
    }
}

// A segment shorter than the way its chapters lie before their times (as
// 追加 puts them; at a low rate that is seconds) ends at a position that
// plays before its start: a seek there would go back, and come again each
// time play crossed the start. It plays instead.
TEST_F(SkipPlayTest, NoSkipSeeksBackwards) {
    Start(true);
    WriteChapters({{0, L"A"}, {3000, L"CM"}, {3500, L"B"}, {9000, L"C"}}, 2000);
    m_Driver.ClearSeeks();
    PlayFrom(3700);
    EXPECT_FALSE(PlayUntil(7500)) << "sought to " << LastSeek() / 1000 << " ms from "
                                  << LastSeekFrom() / 1000 << " ms";
}

// No seek: skipping off, a segment with no end, a seek of the user's into a
// segment, playback that starts inside one.
TEST_F(SkipPlayTest, NothingElseSkips) {
    const struct {
        const char *what;
        bool skip;
        Titles chapters;
        DWORD from;
        DWORD userSeekTo;  // 0: none
    } cases[] = {
        {"skipping off", false, {{0, L"A"}, {2500, L"CM"}, {5000, L"B"}}, 1200, 0},
        {"a last segment has no end", true, {{0, L"A"}, {2500, L"CM"}, {3000, L"CM"}}, 1200, 0},
        {"a seek into a segment", true, {{0, L"A"}, {3500, L"CM"}, {8000, L"B"}}, 1200, 4000},
        {"playback starts inside", true, {{0, L"A"}, {2500, L"CM"}, {5000, L"B"}}, 2600, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.skip);
        WriteChapters(c.chapters);
        m_Driver.ClearSeeks();
        PlayFrom(c.from);
        if (c.userSeekTo != 0) {
            ASSERT_FALSE(PlayUntil(2400));
            ASSERT_TRUE(m_Driver.SetPosition(static_cast<DWORD>(At(c.userSeekTo)), 0));
        }
        EXPECT_FALSE(PlayUntil(std::max(c.from, c.userSeekTo) + 2000));
        m_Driver.Play(0);
        Enable(false);
    }
}

// A look that finds the driver's mutex held is made again at once while
// skipping is on, however far the start is: the first look after playback
// started a second before a segment, missed, would leave the watch nothing
// seen before the start, and the segment would play. Skipping off, the next
// look waits for the period.
TEST_F(SkipPlayTest, ALookThatFindsTheMutexHeldLooksAgainAtOnceWhileSkipping) {
    const struct {
        const char *what;
        bool skip;
        DWORD nextLookMs;
    } cases[] = {
        {"skipping on", true, CSkipWatch::kMinLookMs},
        {"skipping off", false, CChapterCommands::kWatchPeriodMs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.skip);
        WriteChapters({{0, L"A"}, {8000, L"CM"}, {12000, L"B"}});
        // The looks are this test's own: seconds before the start, once the
        // recording's chapters are in, then one that finds the mutex held.
        m_Probe.Window().StopWatch();
        PlayFrom(2000);
        ASSERT_TRUE(PumpUntil(
            [&] {
                m_Probe.Commands().Watch();
                return m_Probe.Commands().NextLookMs() == CChapterCommands::kWatchPeriodMs;
            },
            5000));
        ASSERT_TRUE(m_Driver.HoldMutex());
        m_Probe.Commands().Watch();
        EXPECT_EQ(c.nextLookMs, m_Probe.Commands().NextLookMs());
        m_Driver.LetGoOfMutex();
        m_Driver.Play(0);
        Enable(false);
    }
}

// A double click on a skipped row seeks into its segment: the user chose to
// watch it.
TEST_F(SkipPlayTest, AJumpOfTheDialogsIntoASegmentPlaysIt) {
    Start(true);
    WriteChapters({{0, L"A"}, {3000, L"CM"}, {8000, L"B"}});
    PlayFrom(1000);
    ASSERT_FALSE(PlayUntil(2700));
    const PlayedNow played = m_Probe.Commands().SeekTo(m_Recording, Chapter(At(3000), 3000, L"CM"));
    ASSERT_EQ(PlayedNow::kThisRecording, played);
    ASSERT_TRUE(m_Driver.WaitForSeeks(1, 5000));
    EXPECT_FALSE(PlayUntil(5000));
}

// The way back: to the start of the segment skipped last, while its end is
// within the last 60 s played; that segment then plays through, once. The
// chapter lies as 追加 puts it, its time 1 s after its position's, so the
// way back lands 1 s before the segment's start and plays across it.
TEST_F(SkipPlayTest, TheWayBackPlaysTheSegmentOnceWithin60SOfItsEnd) {
    const struct {
        const char *what;
        DWORD userSeekTo;  // after the skip; 0: none
        bool back;
    } cases[] = {
        {"right after the skip", 0, true},
        {"59 s past its end", 5000 + 59000, true},
        {"61 s past its end", 5000 + 61000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Start(true);
        WriteChapters({{0, L"A"}, {2500, L"CM"}, {4000, L"B"}}, 1000);
        m_Driver.ClearSeeks();
        PlayFrom(2000);
        ASSERT_TRUE(PlayUntil(4500));
        ASSERT_EQ(At(4000), LastSeek());
        if (c.userSeekTo != 0) {
            ASSERT_TRUE(m_Driver.SetPosition(static_cast<DWORD>(At(c.userSeekTo)), 0));
        }
        const size_t seeks = m_Driver.SeekCount();
        Command(6);
        if (!c.back) {
            EXPECT_FALSE(m_Driver.WaitForSeeks(seeks + 1, 300));
        } else {
            ASSERT_TRUE(m_Driver.WaitForSeeks(seeks + 1, 5000));
            EXPECT_EQ(At(2500), LastSeek());
            EXPECT_FALSE(PlayUntil(5500)) << "the segment plays through";
            Command(6);
            EXPECT_FALSE(m_Driver.WaitForSeeks(seeks + 2, 300)) << "once";
        }
        m_Driver.Play(0);
        Enable(false);
    }
}

// Next and previous pass over the skipped chapters while skipping is on;
// the five-second rule steps among those that remain.
TEST_F(SkipPlayTest, NextAndPreviousPassOverSkippedChapters) {
    const Titles chapters = {{0, L"A"}, {3000, L"CM"}, {4000, L"cm"}, {6000, L"B"}, {9000, L"C"}};
    const struct {
        const char *what;
        bool skip;
        DWORD at;
        std::vector<int> commands;
        DWORD seekTo;
    } cases[] = {
        {"next from A", true, 1000, {1}, 6000},
        {"next from A, skipping off", false, 1000, {1}, 3000},
        {"next from inside a segment", true, 3500, {1}, 6000},
        {"previous from B", true, 7000, {2}, 6000},
        {"previous twice from B", true, 7000, {2, 2}, 0},
        {"previous twice from B, skipping off", false, 7000, {2, 2}, 4000},
        {"previous from C", true, 9500, {2, 2}, 6000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.skip);
        WriteChapters(chapters);
        ASSERT_TRUE(m_Driver.SetFileName(m_Recording));
        // Each command once the driver has taken the one before: a request
        // posted before that overwrites the one still waiting.
        for (size_t i = 0; i < c.commands.size(); ++i) {
            ASSERT_TRUE(m_Driver.SetPosition(static_cast<DWORD>(At(c.at)), 0));
            Command(c.commands[i]);
            ASSERT_TRUE(m_Driver.WaitForSeeks(i + 1, 5000)) << "command " << i;
        }
        EXPECT_EQ(At(c.seekTo), LastSeek());
        m_Driver.ClearSeeks();
        Enable(false);
        m_Probe.LastPrevTick() = 0;
    }
}

// The switch: the command turns skipping on and off, kept in the settings
// file, and so across a restart of the plug-in.
TEST_F(SkipPlayTest, TheSwitchIsKeptAcrossARestart) {
    Start(false);
    WriteChapters({{0, L"A"}, {2500, L"CM"}, {5000, L"B"}});
    Command(7);
    EXPECT_TRUE(m_Probe.Commands().Settings().m_fSkip);
    EXPECT_TRUE(ReadSettings(SettingsFile()).m_fSkip);
    Enable(false);
    Enable(true);
    ASSERT_TRUE(m_Probe.Commands().Settings().m_fSkip);
    PlayFrom(1500);
    EXPECT_TRUE(PlayUntil(4000));
    EXPECT_EQ(At(5000), LastSeek());

    Command(7);
    EXPECT_FALSE(ReadSettings(SettingsFile()).m_fSkip);
    m_Driver.ClearSeeks();
    ASSERT_TRUE(m_Driver.SetPosition(static_cast<DWORD>(At(1500)), 0));
    EXPECT_FALSE(PlayUntil(4000));
}

// Both dialogs draw the skipped rows grey while skipping is on, and the
// rows stay selectable and editable: a row retitled out of its segment
// turns dark at once, and so do all once skipping is turned off.
TEST_F(SkipPlayTest, SkippedRowsAreGreyInBothDialogs) {
    Start(true);
    WriteChapters({{0, L"A"}, {2500, L"CM"}, {3000, L"ＣＭ"}, {5000, L"B"}, {6000, L"CM"}});
    ASSERT_TRUE(m_Driver.SetFileName(m_Recording));
    const std::vector<bool> grey = {false, true, true, false, false};
    Command(3);
    Command(4);
    CChapterDialog *dialogs[] = {&m_Probe.EditDlg(), &m_Probe.SelectDlg()};
    for (CChapterDialog *pDialog : dialogs) {
        ASSERT_TRUE(pDialog->IsVisible());
        const HWND list = pDialog->m_ListView.GetList();
        for (int i = 0; i < 5; ++i) EXPECT_EQ(grey[i], pDialog->m_ListView.IsRowGrey(i)) << i;
        // Row 0 is selected and drawn as such.
        EXPECT_GT(dialog_driver::DarkestInk(list, 2, 1), 64) << "grey";
        EXPECT_LT(dialog_driver::DarkestInk(list, 3, 1), 40) << "dark";
        EXPECT_GT(dialog_driver::DarkestInk(list, 1, 0), 64) << "the time too";
    }

    CChapterDialog &edit = m_Probe.EditDlg();
    const HWND hDlg = edit.GetHandle();
    edit.m_ListView.SelectItem(2);
    ::SetDlgItemTextW(hDlg, IDC_TITLE, L"本編");
    ::SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_SET, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hDlg, IDC_SET)));
    EXPECT_TRUE(edit.m_ListView.IsRowGrey(1));
    EXPECT_FALSE(edit.m_ListView.IsRowGrey(2));
    edit.m_ListView.SelectItem(0);
    EXPECT_LT(dialog_driver::DarkestInk(edit.m_ListView.GetList(), 2, 1), 40);

    Command(7);
    for (CChapterDialog *pDialog : dialogs) {
        EXPECT_FALSE(pDialog->m_ListView.IsRowGrey(1));
        EXPECT_LT(dialog_driver::DarkestInk(pDialog->m_ListView.GetList(), 1, 1), 40);
    }
}

}  // namespace
