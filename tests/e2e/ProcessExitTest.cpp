// A process that ends with the plug-in still loaded and enabled: the DLL's
// detach runs under the loader lock, after the process's other threads are
// gone, and must leave windows and hooks alone; the system takes them back.
//
// The parent runs this program again with only the disabled child test; the
// child enables the plug-in, shows both dialogs, puts a spy into the
// plug-in's imports of the window and hook functions, and ends the process.
// The spy writes each call it sees to a file the parent reads.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "fakedriver/FakeDriver.h"
#include "support/ChildProcess.h"
#include "support/ImportSpy.h"
#include "support/TestFiles.h"
#include "testhost/TestHost.h"

namespace {

const wchar_t kFolderVariable[] = L"TAVREL_TEST_EXIT_FOLDER";
const UINT kChildExitCode = 23;

HANDLE g_Calls = INVALID_HANDLE_VALUE;
BOOL(WINAPI *g_DestroyWindow)(HWND) = nullptr;
BOOL(WINAPI *g_Unhook)(HHOOK) = nullptr;

void Note(const char *line) {
    DWORD written = 0;
    ::WriteFile(g_Calls, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
}

BOOL WINAPI SpyDestroyWindow(HWND hwnd) {
    Note("DestroyWindow\n");
    return g_DestroyWindow(hwnd);
}

BOOL WINAPI SpyUnhook(HHOOK hook) {
    Note("UnhookWindowsHookEx\n");
    return g_Unhook(hook);
}

TEST(ProcessExitTest, DISABLED_ChildEndsWithThePluginEnabled) {
    const std::wstring folder = testing_support::Variable(kFolderVariable);
    if (folder.empty())
        GTEST_SKIP() << "run by ProcessExitTest.AnEndingProcessDetachesWithoutWindowWork";
    // Neither is destroyed: the process ends with both.
    CFakeDriver *pDriver = new CFakeDriver;
    ASSERT_TRUE(pDriver->Create());
    ASSERT_TRUE(pDriver->SetFileName(L"C:\\rec\\show.ts"));
    CTestHost *pHost = new CTestHost;
    ASSERT_TRUE(pHost->Load(CTestHost::FindBuiltPlugin(), folder));
    ASSERT_TRUE(pHost->Start());
    ASSERT_EQ(1, pHost->Enable(true));
    ASSERT_EQ(1, pHost->Command(3));
    ASSERT_EQ(1, pHost->Command(4));
    ASSERT_EQ(2u, pHost->OwnedWindows().size());
    g_Calls = ::CreateFileW((folder + L"\\calls.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                            nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, g_Calls);
    ASSERT_TRUE(testing_support::ReplaceImport(pHost->Module(), "user32.dll", "DestroyWindow",
                                               &SpyDestroyWindow, &g_DestroyWindow));
    // Not every build imports it; when it does, it is watched too.
    testing_support::ReplaceImport(pHost->Module(), "user32.dll", "UnhookWindowsHookEx", &SpyUnhook,
                                   &g_Unhook);
    ::ExitProcess(kChildExitCode);
}

TEST(ProcessExitTest, AnEndingProcessDetachesWithoutWindowWork) {
    const std::wstring folder = testing_support::MakeTempFolder(L"exit");
    ASSERT_FALSE(folder.empty());
    ::SetEnvironmentVariableW(kFolderVariable, folder.c_str());
    win::unique_handle child;
    ASSERT_TRUE(testing_support::StartChildTest(
        L"ProcessExitTest.DISABLED_ChildEndsWithThePluginEnabled", child));
    ::SetEnvironmentVariableW(kFolderVariable, nullptr);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(child.get(), 60000)) << "the child did not end";
    DWORD code = 0;
    ::GetExitCodeProcess(child.get(), &code);
    EXPECT_EQ(kChildExitCode, code)
        << "the child failed before it ended, or crashed on the way out";
    std::string calls;
    ASSERT_TRUE(testing_support::ReadBytes(folder + L"\\calls.txt", calls))
        << "the child never got to its end";
    EXPECT_EQ("", calls) << "window or hook calls while the process ended";
    testing_support::RemoveTree(folder);
}

}  // namespace
