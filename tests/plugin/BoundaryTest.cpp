// No C++ exception may unwind into the host: every entry point catches, keeps
// the plug-in's state as it was, and answers its failure value.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "FailingAllocator.h"
#include "plugin/Globals.h"
#include "plugin/TavrelChapter.h"
#include "support/PluginProbe.h"

// The plug-in's exported entry points, declared by hand because the tests call them directly, as a
// host would.
extern "C" DWORD WINAPI TVTGetVersion();
extern "C" BOOL WINAPI TVTGetPluginInfo(TVTest::PluginInfo *pInfo);
extern "C" BOOL WINAPI TVTInitialize(TVTest::PluginParam *pParam);
extern "C" BOOL WINAPI TVTFinalize();

namespace {

bool g_ThrowFromHost = false;
TVTest::EventCallbackFunc g_Handler = nullptr;
void *g_Client = nullptr;

// The callback given to the plug-in. The throw comes before the message is looked at, so with the
// flag set even the registration of the event handler fails. Otherwise p1 and p2 are kept for
// Event() to use.
LRESULT WINAPI HostMessage(TVTest::PluginParam *, UINT message, LPARAM p1, LPARAM p2) {
    if (g_ThrowFromHost) throw std::runtime_error("host failure");
    if (message == TVTest::MESSAGE_SETEVENTCALLBACK) {
        g_Handler = reinterpret_cast<TVTest::EventCallbackFunc>(p1);
        g_Client = reinterpret_cast<void *>(p2);
    }
    return 0;
}

class BoundaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Main = ::CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                   nullptr, nullptr, nullptr);
        m_Param.Callback = HostMessage;
        m_Param.hwndApp = m_Main;
        g_ThrowFromHost = false;
        g_Handler = nullptr;
    }
    void TearDown() override {
        failing_allocator::Disarm();
        g_ThrowFromHost = false;
        if (g_pPlugin != nullptr) TVTFinalize();
        ::DestroyWindow(m_Main);
    }
    LRESULT Event(UINT event, LPARAM param) { return g_Handler(event, param, 0, g_Client); }

    HWND m_Main = nullptr;
    TVTest::PluginParam m_Param = {};
};

TEST_F(BoundaryTest, AHostThatThrowsDuringInitializeGetsFalse) {
    g_ThrowFromHost = true;
    BOOL result = TRUE;
    EXPECT_NO_THROW(result = TVTInitialize(&m_Param));
    EXPECT_EQ(FALSE, result);
    g_ThrowFromHost = false;
    // The same block again: the failed first call must not stop a later one from succeeding.
    EXPECT_EQ(TRUE, TVTInitialize(&m_Param));
    EXPECT_NE(nullptr, g_Handler);
}

// No object is left half made, and the host was told of no handler.
TEST_F(BoundaryTest, OutOfMemoryInInitializeLeavesNothingBehind) {
    failing_allocator::FailAfter(0);
    EXPECT_EQ(FALSE, TVTInitialize(&m_Param));
    EXPECT_TRUE(failing_allocator::Fired());
    EXPECT_EQ(nullptr, g_pPlugin.get());
    EXPECT_EQ(nullptr, g_Handler);
}

// The plug-in is made by TVTInitialize, not by the DLL's attach: a host that
// finalises and initialises again, with no new attach between (it got the
// same image back), gets a plug-in that starts as the first did. One left
// unfinalised is finalised by the next TVTInitialize.
TEST_F(BoundaryTest, EveryInitializeStartsAFreshPlugin) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TVTest::PluginInfo info = {};
        ASSERT_EQ(TRUE, TVTGetPluginInfo(&info));
        EXPECT_STREQ(L"Tavrel_Chapter", info.pszPluginName);
        EXPECT_EQ(11u, TVTGetVersion());
        g_Handler = nullptr;
        ASSERT_EQ(TRUE, TVTInitialize(&m_Param));
        ASSERT_NE(nullptr, g_Handler);
        EXPECT_EQ(1, Event(0, 1));
        EXPECT_TRUE(CTavrelChapterProbe(*g_pPlugin).Enabled());
        if (round != 1) {
            EXPECT_EQ(TRUE, TVTFinalize());
        }
    }
}

// Every allocation of a host session in turn fails once; each event still
// answers what the host expects, and the plug-in stays consistent. An enable
// that fails answers 0, so that the host keeps the plug-in disabled as well.
TEST_F(BoundaryTest, EveryAllocationFailureInASessionIsContained) {
    ASSERT_EQ(TRUE, TVTInitialize(&m_Param));
    ASSERT_NE(nullptr, g_Handler);
    const struct {
        UINT event;
        LPARAM param;
        LRESULT result;
    } session[] = {
        {0, 1, 1}, {13, 1, 1}, {13, 2, 1}, {13, 3, 1}, {13, 4, 1}, {13, 3, 1},
        {4, 0, 1}, {13, 4, 1}, {0, 0, 1},  {0, 1, 1},  {7, 0, 0},
    };
    bool completed = false;
    // n = 0 fails the session's first allocation, n = 1 its second, and so on. The first run in
    // which nothing fires had fewer than n + 1 allocations, so every one has had its turn.
    // Reaching 5000 leaves completed false and fails the test.
    for (long n = 0; n < 5000 && !completed; ++n) {
        SCOPED_TRACE(n);
        failing_allocator::FailAfter(n);
        for (const auto &step : session) {
            const LRESULT result = Event(step.event, step.param);
            // Whether an enable succeeds depends on where the failure falls, so its answer is
            // checked against the plug-in's state and not the table.
            if (step.event == 0 && step.param != 0)
                ASSERT_EQ(CTavrelChapterProbe(*g_pPlugin).Enabled() ? 1 : 0, result)
                    << "an enable answers 1 exactly when the plug-in is enabled after it";
            else
                ASSERT_EQ(step.result, result);
        }
        completed = !failing_allocator::Fired();
        failing_allocator::Disarm();

        CTavrelChapterProbe p(*g_pPlugin);
        // Both dialogs exist or neither does; an enable that failed halfway may not leave one
        // behind.
        EXPECT_EQ(p.Enabled(), p.EditDlg().GetHandle() != nullptr);
        EXPECT_EQ(p.Enabled(), p.SelectDlg().GetHandle() != nullptr);
        // Disabling here gives the next n the same starting point.
        Event(0, 0);
        EXPECT_EQ(nullptr, p.EditDlg().GetHandle());
        EXPECT_EQ(nullptr, p.SelectDlg().GetHandle());
    }
    EXPECT_TRUE(completed);
}

TEST_F(BoundaryTest, FinalizeAndInformationAnswerUnderOutOfMemory) {
    ASSERT_EQ(TRUE, TVTInitialize(&m_Param));
    EXPECT_EQ(11u, TVTGetVersion());
    TVTest::PluginInfo info = {};
    EXPECT_EQ(TRUE, TVTGetPluginInfo(&info));
    failing_allocator::FailAfter(0);
    EXPECT_EQ(TRUE, TVTFinalize());
    EXPECT_EQ(nullptr, g_pPlugin.get());
}

}  // namespace
