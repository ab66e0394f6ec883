// Rounds of the plug-in's life in the stand-in host: load, enable, a pickup
// under way or done, a box or dialog of the plug-in's up at a random moment,
// the host's end (inside the box or not: finalise and free, finalise, free
// without finalising, shut down), and the next round's load. After every
// round: no thread of the plug-in's left, the DLL unloaded, the
// recording's chapter file either absent or holding what its list says, and
// nothing written after the end; at the end, the process's handles back but
// for what the runtime keeps for each fresh load of the DLL.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "SoakSupport.h"
#include "fakedriver/FakeDriver.h"
#include "res/resource.h"
#include "support/BackgroundKit.h"
#include "support/TestFiles.h"
#include "testhost/SystemWindows.h"
#include "testhost/TestHost.h"

using namespace testing_support;

namespace {

const WCHAR kPickupCaption[] = L"チャプターリストの取り込み";
const char kList[] =
    "CHAPTER01=00:00:01.000\r\nCHAPTER01NAME=a\r\nCHAPTER02=00:00:02.550\r\nCHAPTER02NAME=b\r\n";
const char kBadList[] = "\x01\x02 not a list \xFF";

// What is up when the host ends the plug-in.
enum class Box { kNone, kNotice, kSettings, kNotPlaying, kMenu, kFailedAdd, kCount };
const char *const kBoxNames[] = {"nothing",         "pickup notice", "settings",
                                 "not playing box", "context menu",  "failed add box"};

class CLifeSoak {
public:
    CLifeSoak(uint64_t seed, int rounds) : m_Seed(seed), m_Rounds(rounds), m_Random(seed) {}

    void Run() {
        ASSERT_FALSE(m_Folder.Path().empty());
        ASSERT_TRUE(m_Driver.Create());
        const std::wstring built = CTestHost::FindBuiltPlugin();
        ASSERT_FALSE(built.empty());
        ::CreateDirectoryW(Plugin(L"").c_str(), nullptr);
        m_Dll = Plugin(L"Tavrel_Chapter.tvtp");
        ASSERT_TRUE(::CopyFileW(built.c_str(), m_Dll.c_str(), FALSE));
        m_Good = m_Folder / L"good.ts";
        m_Bad = m_Folder / L"bad.ts";
        ASSERT_TRUE(WriteClockStream(m_Good, 200, 100, 100));
        ASSERT_TRUE(WriteClockStream(m_Bad, 200, 100, 100));
        ASSERT_TRUE(WriteBytes(m_Folder / L"good.chapters.txt", kList));
        ASSERT_TRUE(WriteBytes(m_Folder / L"bad.chapters.txt", kBadList));
        // A first round of each kind makes what the system keeps once per
        // process; then the cost of a fresh load alone.
        for (int box = 0; box < static_cast<int>(Box::kCount); ++box)
            RunRound(static_cast<Box>(box), HostEnd::kFinalizeAndFree, 200);
        if (::testing::Test::HasFailure()) return;
        soak::PrimeSystemCaches();
        const long loadCost = LoadCost();
        const soak::ResourceCounts before = m_Meter.Take();
        m_FreshLoads = 0;
        for (m_Round = 0; m_Round < m_Rounds && !::testing::Test::HasFailure(); ++m_Round) {
            const Box box = static_cast<Box>(m_Random.Below(static_cast<uint32_t>(Box::kCount)));
            // Freed without finalising only where no modal loop of the
            // plug-in's runs: the host finalises before it frees.
            HostEnd how = static_cast<HostEnd>(m_Random.Below(4));
            if (how == HostEnd::kFree && box != Box::kNone && box != Box::kNotice)
                how = HostEnd::kFinalizeAndFree;
            // Before the watch's first turn, or about when its pickup reads.
            const DWORD delay =
                m_Random.Chance(650) ? m_Random.Below(200) : 900 + m_Random.Below(400);
            RunRound(box, how, delay);
        }
        if (::testing::Test::HasFailure()) return;
        PumpFor(100);
        const soak::ResourceCounts after = m_Meter.Take();
        printf("%d rounds, %d fresh loads of the DLL (%ld handles each); handles %ld -> %ld (%s)\n",
               m_Rounds, m_FreshLoads, loadCost, before.Handles, after.Handles,
               m_Meter.Describe().c_str());
        if (m_Meter.HasHandles()) {
            EXPECT_EQ(before.Handles + m_FreshLoads * loadCost, after.Handles);
        }
        if (m_Meter.HasUser()) {
            EXPECT_EQ(before.User, after.User) << "USER objects";
        }
    }

private:
    std::wstring Plugin(const std::wstring &name) const { return m_Folder / (L"plugin\\" + name); }
    std::wstring Chapter(const std::wstring &name) const { return Plugin(L"Chapter\\" + name); }

    long LoadCost() {
        const int loads = 3;
        const long start = m_Meter.Take().Handles;
        for (int i = 0; i < loads; ++i) RunRound(Box::kNone, HostEnd::kFinalizeAndFree, 0);
        return (m_Meter.Take().Handles - start) / loads;
    }

    std::string Contents(const std::wstring &path) {
        std::string bytes;
        return ReadBytes(path, bytes) ? bytes : std::string("none");
    }

    void RunRound(Box box, HostEnd how, DWORD delayMs) {
        const std::string what = std::string(kBoxNames[static_cast<int>(box)]) + ", " +
                                 HostEndName(how) + ", after " + std::to_string(delayMs) + " ms";
        soak::SetStep("round " + std::to_string(m_Round) + ": " + what);
        SCOPED_TRACE("round " + std::to_string(m_Round) + ": " + what);
        ::DeleteFileW(Chapter(L"good.ini").c_str());
        ::RemoveDirectoryW(Chapter(L"bad.ini.tmp").c_str());
        ::DeleteFileW(Chapter(L"bad.ini").c_str());
        ::DeleteFileW(Plugin(L"Tavrel_Chapter.ini").c_str());
        m_Driver.SetFileName(L"");

        ++m_FreshLoads;
        CTestHost host;
        ASSERT_TRUE(host.LoadInPlace(m_Dll));
        const ModuleRange range = RangeOf(host.Module());
        ASSERT_TRUE(host.Start()) << "every load starts";
        ASSERT_EQ(1, host.Enable(true));
        ASSERT_TRUE(m_Driver.SetFileName(m_Good));
        PumpFor(delayMs);

        std::string chaptersAtEnd = "unset";
        bool ended = false;
        const auto end = [&] {
            if (ended) return;
            ended = true;
            chaptersAtEnd = Contents(Chapter(L"good.ini"));
            host.End(how);
        };
        UpBoxAndEnd(host, box, end);
        end();
        if (host.IsLoaded()) host.Unload();
        EXPECT_TRUE(PumpUntilGone(range, 5000))
            << ThreadsStartedIn(range) << " threads of the plug-in's left; "
            << (IsMapped(range) ? "the DLL still loaded" : "the DLL unloaded");
        const std::string chapters = Contents(Chapter(L"good.ini"));
        if (how != HostEnd::kFree) {
            EXPECT_EQ(chaptersAtEnd, chapters) << "written after the end";
        }
        if (chapters != "none") ExpectTheList(chapters);
    }

    // The chapter file, UTF-16 with its mark, holds the list's two chapters.
    void ExpectTheList(const std::string &bytes) {
        const std::wstring text(reinterpret_cast<const wchar_t *>(bytes.data()),
                                bytes.size() / sizeof(wchar_t));
        EXPECT_NE(std::wstring::npos, text.find(L"Count=2")) << "a chapter file but not the list's";
        EXPECT_NE(std::wstring::npos, text.find(L"=1000")) << "the first chapter's time";
        EXPECT_NE(std::wstring::npos, text.find(L"=2550")) << "the second chapter's time";
    }

    HWND EditDialog(CTestHost &host) {
        host.Command(3);
        for (HWND hwnd : host.OwnedWindows())
            if (::GetDlgItem(hwnd, IDC_CHAPTER_LIST) != nullptr && ::IsWindowVisible(hwnd))
                return hwnd;
        return nullptr;
    }

    // Brings the box up and ends the host inside its loop; the notice, which
    // has none, once it is up.
    template <typename End>
    void UpBoxAndEnd(CTestHost &host, Box box, const End &end) {
        const auto inside = [&](HWND owner, const std::function<void()> &raise,
                                const std::function<void(HWND)> &answer) {
            CModalDriver driver(owner, [&](HWND shown) {
                end();
                if (::IsWindow(shown)) answer(shown);
            });
            raise();
            EXPECT_TRUE(PumpUntil([&] { return driver.Count() > 0; }, 5000)) << "no box";
        };
        const auto ok = [](HWND shown) {
            ::PostMessageW(shown, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        };
        switch (box) {
        case Box::kNone:
        case Box::kCount:
            return;
        case Box::kNotice:
            ASSERT_TRUE(m_Driver.SetFileName(m_Bad));
            EXPECT_TRUE(PumpUntil(
                [&] { return !OwnedWindowsCaptioned(host.MainWindow(), kPickupCaption).empty(); },
                5000));
            return;
        case Box::kSettings:
            inside(
                host.MainWindow(), [&] { host.ShowSettings(host.MainWindow()); }, ok);
            return;
        case Box::kNotPlaying: {
            const HWND edit = EditDialog(host);
            ASSERT_NE(nullptr, edit);
            ASSERT_TRUE(m_Driver.SetFileName(m_Bad));
            inside(
                edit, [&] { ::SendMessageW(edit, WM_COMMAND, IDC_ADD, 0); }, ok);
            return;
        }
        case Box::kMenu: {
            const HWND edit = EditDialog(host);
            ASSERT_NE(nullptr, edit);
            inside(
                edit,
                [&] {
                    ::SendMessageW(edit, WM_CONTEXTMENU,
                                   reinterpret_cast<WPARAM>(::GetDlgItem(edit, IDC_CHAPTER_LIST)),
                                   MAKELPARAM(-1, -1));
                },
                [](HWND menu) { system_windows::ChooseMenuItem(menu, -1); });
            return;
        }
        case Box::kFailedAdd:
            // A chapter file that cannot be written: a folder stands where
            // the save's temporary file goes.
            WriteBytes(Chapter(L"bad.ini"), "");
            ::CreateDirectoryW(Chapter(L"bad.ini.tmp").c_str(), nullptr);
            ASSERT_TRUE(m_Driver.SetFileName(m_Bad));
            inside(
                host.MainWindow(), [&] { host.Command(5); }, ok);
            return;
        }
    }

    uint64_t m_Seed;
    int m_Rounds;
    soak::CRandom m_Random;
    CTempFolder m_Folder{L"lifesoak"};
    CFakeDriver m_Driver;
    soak::CResourceMeter m_Meter;
    std::wstring m_Dll, m_Good, m_Bad;
    int m_Round = -1;
    int m_FreshLoads = 0;
};

TEST(LifeSoak, LoadEnablePickupBoxesEndAndReload) {
    soak::InstallCrashReporter();
    const uint64_t seed = soak::RunSeed();
    const int rounds = static_cast<int>(soak::EnvNumber(L"TAVREL_SOAK_LIFE_ROUNDS", 200));
    const std::string replay =
        soak::ReplayLine(seed, "TAVREL_SOAK_LIFE_ROUNDS=" + std::to_string(rounds));
    printf("life soak: %d rounds, seed %llu (%s)\n", rounds, static_cast<unsigned long long>(seed),
           replay.c_str());
    fflush(stdout);
    soak::SetContext("life soak, " + replay);
    SCOPED_TRACE(replay);
    CLifeSoak soak(seed, rounds);
    soak.Run();
}

}  // namespace
