// Hostile chapter files loaded by the real plug-in through its command path
// (a file change, then next-chapter commands) and its dialog path (either
// dialog shown on the file): no crash, no hang, and every load within the
// reader's documented limits and the same as the reader gives in-process.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "SoakFiles.h"
#include "SoakSupport.h"
#include "chapter/ChapterFile.h"
#include "dialogs/ChapterListView.h"
#include "fakedriver/FakeDriver.h"
#include "res/resource.h"
#include "support/DialogDriver.h"
#include "support/TestFiles.h"
#include "testhost/TestHost.h"

namespace {

using soak::Chapters;

// Written into the request fields before each command, so that an Action still holding its value
// shows that no request was made.
const CFakeDriver::SeekRequest kSentinel = {0x77777777u, 0xDEADBEEFu, 0xFEEDFACEu};
// A hang detector, not a speed goal: the slowest load is printed.
const DWORD kLoadDeadlineMs = 120000;
// Dialogs are filled for lists up to this long, and for one at the limit.
const size_t kDialogListLimit = 5000;

// Loads the built plug-in into a test host working in a temporary folder, with a fake driver as
// the source of file name and position. A failed assertion in SetUp keeps the test body from
// running.
class HostileFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        soak::InstallCrashReporter();
        ASSERT_FALSE(m_Folder.Path().empty());
        const std::wstring built = CTestHost::FindBuiltPlugin();
        ASSERT_FALSE(built.empty());
        ASSERT_TRUE(m_Host.Load(built, m_Folder.Path()));
        ASSERT_EQ(TRUE, m_Host.Initialize());
        ASSERT_EQ(1, m_Host.Enable(true));
        const std::vector<HWND> windows = m_Host.OwnedWindows();
        // The dialogs are told apart by the list control each contains. They are looked up after
        // the enable, and a missing one ends the set-up.
        m_Edit = dialog_driver::FindWithControl(windows, IDC_CHAPTER_LIST);
        m_Select = dialog_driver::FindWithControl(windows, IDC_SELECT_LIST);
        ASSERT_TRUE(m_Edit && m_Select);
        m_Driver.SetServing(false);
        ASSERT_TRUE(m_Driver.Create());
    }
    void TearDown() override {
        // Finalize runs plug-in code, so it has to come before Unload; the driver goes last, after
        // its user.
        m_Host.Finalize();
        m_Host.Unload();
        m_Driver.Destroy();
    }

    // The first chapter in list order strictly beyond the position, as a
    // next-chapter command must find it; false when there is none.
    static bool FindNext(const Chapters &list, ULONGLONG position, ULONGLONG &found) {
        // The list is not assumed to be sorted. With positions 50, 300, 100 and a start of 60 the
        // answer is 300, the first match in list order, not the nearest.
        for (const CChapterInfo &c : list) {
            if (PositionOf(c) > position) {
                found = PositionOf(c);
                return true;
            }
        }
        return false;
    }

    // Runs one next-chapter command from the given position and compares the driver's request with
    // what FindNext predicts from the reader's list. The position travels as two halves:
    // 0x100000005 goes in as low 5, high 1.
    void ExpectNext(const Chapters &list, ULONGLONG position) {
        ASSERT_TRUE(m_Driver.SetRequestFields(kSentinel));
        ASSERT_TRUE(
            m_Driver.SetPosition(static_cast<DWORD>(position), static_cast<DWORD>(position >> 32)));
        EXPECT_EQ(1, m_Host.Command(1));
        CFakeDriver::SeekRequest fields = {};
        ASSERT_TRUE(m_Driver.GetRequestFields(fields));
        // Taken in both cases, before the outcome is judged, so that a signal from this command is
        // not mistaken for one from the next.
        const bool signalled = m_Driver.ConsumeSignal();
        ULONGLONG target = 0;
        if (FindNext(list, position, target)) {
            EXPECT_TRUE(signalled);
            EXPECT_EQ(static_cast<DWORD>(CFakeDriver::ACTION_SEEK), fields.Action);
            EXPECT_EQ(target, MakePosition(fields.PosLow, fields.PosHigh))
                << "next chapter from " << position;
        } else {
            EXPECT_FALSE(signalled)
                << "next chapter from " << position << " found nothing to seek to";
            EXPECT_EQ(kSentinel.Action, fields.Action);
        }
    }

    // Shows the dialog through its command, compares its list with the
    // reader's, and hides it again.
    void ExpectDialogList(int command, HWND dialog, int listId, const Chapters &list) {
        // The same command shows and hides the dialog, so this expects it hidden on entry and
        // leaves it hidden. Messages are pumped after each call to let the windows catch up before
        // they are examined.
        EXPECT_EQ(1, m_Host.Command(command));
        testing_support::PumpMessages();
        ASSERT_TRUE(::IsWindowVisible(dialog));
        const HWND hList = ::GetDlgItem(dialog, listId);
        ASSERT_EQ(static_cast<int>(list.size()), dialog_driver::ItemCount(hList));
        // First, middle and last item: 0, 2 and 4 for a list of five. For an empty list the last
        // index wraps to the largest size_t, and the range check below skips all three.
        const size_t checks[] = {0, list.size() / 2, list.size() - 1};
        for (size_t i : checks) {
            if (i >= list.size()) continue;
            const std::unique_ptr<CChapterInfo> pItem = dialog_driver::ItemChapter(hList, static_cast<int>(i));
            ASSERT_TRUE(pItem != nullptr);
            EXPECT_TRUE(pItem->m_PosLow == list[i].m_PosLow &&
                        pItem->m_PosHigh == list[i].m_PosHigh && pItem->m_Time == list[i].m_Time &&
                        pItem->m_Text == list[i].m_Text)
                << "item " << i;
            EXPECT_TRUE(dialog_driver::ItemText(hList, static_cast<int>(i), 1) == list[i].m_Text)
                << "title of item " << i;
        }
        EXPECT_EQ(1, m_Host.Command(command));
        testing_support::PumpMessages();
        EXPECT_FALSE(::IsWindowVisible(dialog));
        // Hiding must also empty the list, so that the next file's chapters are not compared with
        // leftovers.
        EXPECT_EQ(0, dialog_driver::ItemCount(hList));
    }

    testing_support::CTempFolder m_Folder{L"soak_hostile"};
    CTestHost m_Host;
    CFakeDriver m_Driver;
    HWND m_Edit = nullptr;
    HWND m_Select = nullptr;
};

// Each round writes a file, reads it in-process for reference, has the plug-in load it through a
// command, then tries several positions and sometimes a dialog. The seed and the file count are
// printed and traced, so a failing run can be repeated.
TEST_F(HostileFilesTest, LoadThroughTheCommandAndDialogPaths) {
    const uint64_t seed = soak::RunSeed();
    const int files = static_cast<int>(soak::EnvNumber(L"TAVREL_SOAK_FILES", 2000));
    const std::string replay = soak::ReplayLine(seed, "TAVREL_SOAK_FILES=" + std::to_string(files));
    printf("hostile files: %d files, seed %llu (%s)\n", files,
           static_cast<unsigned long long>(seed), replay.c_str());
    fflush(stdout);
    SCOPED_TRACE(replay);
    soak::CRandom random(seed);
    soak::CWatchdog watchdog;

    DWORD slowest = 0;
    std::string slowestKind;
    size_t largestList = 0;
    int shownInDialogs = 0;
    bool limitListShown = false;
    // The two files at and past the size limit come last.
    for (int i = 0; i < files + 2 && !HasFailure(); ++i) {
        const soak::HostileFile file = i == files ? soak::OversizedFile()
                                       : i == files + 1
                                           ? soak::LargestReadableFile()
                                           : soak::RandomHostileFile(random, random.Chance(20));
        const std::string what = "file " + std::to_string(i) + ": " + file.Kind + ", " +
                                 std::to_string(file.Bytes.size()) + " bytes";
        // Set before the plug-in meets the file, so a crash or hang is tied to this input.
        soak::SetContext("hostile files, " + replay);
        soak::SetStep(what);
        SCOPED_TRACE(what);

        // Two names in turn, so that every command sees a change of file.
        const std::wstring slot = std::to_wstring(i % 2);
        const std::wstring path = m_Folder / L"Chapter\\hostile" + slot + L".ini";
        ASSERT_TRUE(testing_support::WriteBytes(path, file.Bytes));
        // The expected result for the rest of the round; the plug-in is never compared with the
        // generator's intent.
        const Chapters list = soak::LoadReference(path);
        EXPECT_LE(list.size(), static_cast<size_t>(kMaxChapterCount));
        if (file.Bytes.size() > kMaxChapterFileBytes) {
            EXPECT_TRUE(list.empty()) << "a file past the limit is not read";
        }
        for (const CChapterInfo &c : list) {
            ASSERT_LE(c.m_Text.size(), 1022u) << "titles are cut at 1,022 units";
        }
        if (list.size() > largestList) largestList = list.size();

        // Lives to the end of the round, so it covers the dialog as well as the load.
        soak::CStepDeadline deadline(watchdog, kLoadDeadlineMs);
        ASSERT_TRUE(m_Driver.SetFileName(L"D:\\rec\\hostile" + slot + L".ts"));
        const DWORD start = ::GetTickCount();
        ExpectNext(list, 0);  // this command loads the file
        // The unsigned difference holds even when the tick count wraps in between.
        const DWORD took = ::GetTickCount() - start;
        if (took > slowest) {
            slowest = took;
            slowestKind = what;
        }
        if (!list.empty()) {
            const ULONGLONG at = PositionOf(list[random.Below(static_cast<uint32_t>(list.size()))]);
            // From just before a chapter that chapter qualifies; from the chapter itself it no
            // longer does, as the search is strict. Position 0 has nothing before it, and
            // subtracting would wrap to the largest value.
            ExpectNext(list, at > 0 ? at - 1 : at);
            ExpectNext(list, at);
        }
        // Also run for an empty list, where no seek may be requested.
        ExpectNext(list, random.Next());

        // The first list of exactly the maximum length is shown whatever the chance says; other
        // lists only when short enough and drawn. The draw is skipped for long lists, so changing
        // this condition changes the files that follow for a given seed.
        const bool atLimit = list.size() == kMaxChapterCount && !limitListShown;
        if ((list.size() <= kDialogListLimit && random.Chance(150)) || atLimit) {
            limitListShown = limitListShown || atLimit;
            ++shownInDialogs;
            if (random.Chance(500)) {
                ExpectDialogList(3, m_Edit, IDC_CHAPTER_LIST, list);
            } else {
                ExpectDialogList(4, m_Select, IDC_SELECT_LIST, list);
            }
        }
        // The commands must not leave the driver's mutex held, whatever the file contained.
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), m_Driver.ProbeMutex(0));
    }
    printf(
        "hostile files: longest list %u chapters, %d shown in a dialog, slowest load %lu ms (%s)\n",
        static_cast<unsigned>(largestList), shownInDialogs, static_cast<unsigned long>(slowest),
        slowestKind.c_str());
    // Without this a run could pass although no list of maximum length ever reached a dialog.
    EXPECT_TRUE(limitListShown) << "a list at the chapter limit went through a dialog";
}

}  // namespace
