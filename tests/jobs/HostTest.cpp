// The background work of the real DLL, driven by the stand-in host: settings
// through the host's settings event, and an unload while a pickup reads.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "fakedriver/FakeDriver.h"
#include "res/resource.h"
#include "settings/PluginSettings.h"
#include "support/BackgroundKit.h"
#include "support/TestFiles.h"
#include "testhost/TestHost.h"

using namespace testing_support;

namespace {

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_Folder.Path().empty());
        m_Built = CTestHost::FindBuiltPlugin();
        ASSERT_FALSE(m_Built.empty());
    }
    void Load(CTestHost &host) {
        ASSERT_TRUE(host.Load(m_Built, m_Folder.Path()));
        ASSERT_TRUE(host.Start());
    }

    CTempFolder m_Folder{L"host"};
    std::wstring m_Built;
};

// The host offers the settings to a plug-in that has them; they go beside
// the plug-in, not among the chapter files.
TEST_F(HostTest, TheSettingsGoBesideThePlugin) {
    CTestHost host;
    Load(host);
    CModalDriver driver(host.MainWindow(), [](HWND dialog) {
        ::CheckDlgButton(dialog, IDC_PICKUP, BST_UNCHECKED);
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(TRUE, host.ShowSettings(host.MainWindow())) << "disabled, it has settings still";
    EXPECT_EQ(1, driver.Count());
    EXPECT_FALSE(ReadSettings(m_Folder / L"Tavrel_Chapter.ini").m_fPickup);
    EXPECT_FALSE(FileExists(m_Folder / L"Chapter\\Tavrel_Chapter.ini"));
    host.ShutDown();
}

// The host's shut-down while the worker reads a large recording: the read
// is cancelled, the thread joined within a second, nothing is saved, and
// every thread and handle is given back. Wine keeps two handles for each
// load of a DLL copied afresh, so the handles are set against another load.
TEST_F(HostTest, AnUnloadDuringAPickupCancelsJoinsAndGivesEverythingBack) {
    CFakeDriver driver;
    ASSERT_TRUE(driver.Create());
    const std::wstring recording = m_Folder / L"large.ts";
    ASSERT_TRUE(WriteClockStream(recording, 1200, 1600, 200));
    ASSERT_TRUE(WriteBytes(m_Folder / L"large.chapters.txt", OgmList(5000, 100, 45)));
    // The load that the handles are set against takes in a short list to
    // its end, so that whatever the system makes once for a process's
    // first threads and files is made before the count.
    const std::wstring small = m_Folder / L"small.ts";
    ASSERT_TRUE(WriteClockStream(small, 100, 100, 100));
    ASSERT_TRUE(WriteBytes(m_Folder / L"small.chapters.txt", OgmList(3, 1000, 1000)));
    {
        CTestHost host;
        Load(host);
        ASSERT_EQ(1, host.Enable(true));
        ASSERT_TRUE(driver.SetFileName(small));
        ASSERT_TRUE(PumpUntil([&] { return FileExists(m_Folder / L"Chapter\\small.ini"); }, 5000));
        ASSERT_TRUE(driver.SetFileName(L""));
        host.ShutDown();
    }
    long handles = HandleCount();
    {
        CTestHost host;
        Load(host);
        host.ShutDown();
    }
    const long loadCost = HandleCount() - handles;
    const long threads = ThreadCount();
    handles = HandleCount();
    {
        CTestHost host;
        Load(host);
        // The DLL's worker reads as from a slow disk, so that the read is
        // under way at the shut-down; the unload undoes it.
        CSlowReads slow(host.Module(), kSlowReadMs);
        ASSERT_TRUE(slow.Installed());
        ASSERT_EQ(1, host.Enable(true));
        const long enabled = ThreadCount();
        ASSERT_TRUE(driver.SetFileName(recording));
        // The watch's next turn starts the pickup.
        ASSERT_TRUE(PumpUntil([&] { return ThreadCount() > enabled; }, 3000));
        PumpFor(100);
        const DWORD start = ::GetTickCount();
        host.ShutDown();
        EXPECT_LT(::GetTickCount() - start, 1000u);
        EXPECT_FALSE(host.IsLoaded());
    }
    EXPECT_FALSE(FileExists(m_Folder / L"Chapter\\large.ini"));
    EXPECT_TRUE(PumpUntil([&] { return ThreadCount() == threads; }, 2000))
        << ThreadCount() << " threads, " << threads << " before";
    EXPECT_EQ(handles + loadCost, HandleCount()) << "a load costs " << loadCost;
}

}  // namespace
