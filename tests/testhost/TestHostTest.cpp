// The stand-in host does what the real host does with a plug-in: start-up
// and its refusals, the enable answer, commands while disabled, and the order
// of shut-down. Its message loop: tests/keyboard.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/TestFiles.h"
#include "support/stubplugin/StubPlugin.h"
#include "testhost/TestHost.h"

namespace {

std::vector<std::string> g_Log;

void RecordCall(const char *line) { g_Log.push_back(line); }

class StubHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Log.clear();
        m_Folder = testing_support::MakeTempFolder(L"stubhost");
        ASSERT_FALSE(m_Folder.empty());
    }
    void TearDown() override {
        m_Host.reset();
        testing_support::RemoveTree(m_Folder);
    }
    void Load(BOOL initializeResult, LRESULT enableResult) {
        const std::wstring stub = testing_support::ProgramFolder() + stub_plugin::kFileName;
        ASSERT_TRUE(m_Host->Load(stub, m_Folder));
        const stub_plugin::ConfigureFunc configure = reinterpret_cast<stub_plugin::ConfigureFunc>(
            reinterpret_cast<void *>(::GetProcAddress(m_Host->Module(), "StubConfigure")));
        ASSERT_NE(nullptr, configure);
        const stub_plugin::Behaviour behaviour = {initializeResult, enableResult, RecordCall};
        configure(&behaviour);
    }

    std::wstring m_Folder;
    std::unique_ptr<CTestHost> m_Host{new CTestHost};
};

TEST_F(StubHostTest, StartsInTheHostsOrderAndBindsCommandsOnce) {
    Load(TRUE, 1);
    ASSERT_TRUE(m_Host->Start());
    EXPECT_EQ((std::vector<std::string>{"version", "info", "initialize"}), g_Log);
    ASSERT_EQ(1u, m_Host->Commands().size());
    EXPECT_EQ(L"StubPlugin.tvtp:Stub", m_Host->Commands()[0].Key);
    EXPECT_EQ(L"Stub : stub command", m_Host->Commands()[0].ShownName);
}

TEST_F(StubHostTest, AFailedInitializeUnloadsWithoutFinalize) {
    Load(FALSE, 1);
    EXPECT_FALSE(m_Host->Start());
    EXPECT_FALSE(m_Host->IsLoaded());
    EXPECT_FALSE(m_Host->HasEventHandler());
    EXPECT_EQ((std::vector<std::string>{"version", "info", "initialize", "detach"}), g_Log);
    EXPECT_TRUE(m_Host->Commands().empty());
}

TEST_F(StubHostTest, EnablingAnsweredWithZeroKeepsTheOldState) {
    struct Case {
        LRESULT answer;
        bool enabledAfter;
    } const cases[] = {{1, true}, {0, false}, {2, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        m_Host.reset(new CTestHost);
        Load(TRUE, c.answer);
        ASSERT_TRUE(m_Host->Start());
        EXPECT_EQ(c.answer, m_Host->Enable(true));
        EXPECT_EQ(c.enabledAfter, m_Host->IsEnabled());
        // Disabling is answered 1 by the stub: the host then takes it.
        EXPECT_EQ(1, m_Host->Enable(false));
        EXPECT_FALSE(m_Host->IsEnabled());
    }
}

TEST_F(StubHostTest, CommandsReachADisabledPlugin) {
    Load(TRUE, 1);
    ASSERT_TRUE(m_Host->Start());
    g_Log.clear();
    EXPECT_EQ(1, m_Host->Command(1));
    EXPECT_FALSE(m_Host->IsEnabled());
    EXPECT_EQ((std::vector<std::string>{"event 13 1"}), g_Log);
}

// The stand-in host hands event parameters over pointer-sized, as the host of
// either build does: the largest one reaches the plug-in whole.
TEST_F(StubHostTest, EventParametersArePointerSized) {
    Load(TRUE, 1);
    ASSERT_TRUE(m_Host->Start());
    g_Log.clear();
    const LPARAM largest = static_cast<LPARAM>(~static_cast<ULONG_PTR>(0) >> 1);
    EXPECT_EQ(1, m_Host->SendEvent(TVTest::EVENT_COMMAND, largest));
    EXPECT_EQ((std::vector<std::string>{"event 13 " + std::to_string(static_cast<long long>(largest))}),
              g_Log);
}

// The event handler is cleared first, the windows the main window owns are
// gone before TVTFinalize, and no disable event comes.
TEST_F(StubHostTest, ShutDownFinalisesInsideTheMainWindowsDestruction) {
    Load(TRUE, 1);
    ASSERT_TRUE(m_Host->Start());
    ASSERT_EQ(1, m_Host->Enable(true));
    ASSERT_EQ(1u, m_Host->OwnedWindows().size());
    g_Log.clear();
    m_Host->ShutDown();
    EXPECT_EQ((std::vector<std::string>{"finalize window=0", "detach"}), g_Log);
    EXPECT_FALSE(m_Host->IsLoaded());
    EXPECT_FALSE(m_Host->HasEventHandler());
    EXPECT_EQ(nullptr, m_Host->MainWindow());
}

}  // namespace
