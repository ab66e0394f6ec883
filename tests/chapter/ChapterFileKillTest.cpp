// A process killed while it saves leaves the old or the new file, whole.
//
// The parent runs this test program again with only the disabled child test
// below; the child saves two lists in turn, without end, until the parent
// kills it at a random moment. The slowest case of the suite (a dozen child
// processes under Wine, about two seconds); killing a real process is the point.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ProfileOracle.h"
#include "chapter/ChapterFile.h"
#include "support/TestFiles.h"
#include "win/Resource.h"

using chapter_test::Chapter;
using chapter_test::Utf16LeFile;
using testing_support::MakeTempFolder;
using testing_support::ReadBytes;
using testing_support::RemoveTree;

namespace {

const wchar_t kTargetVariable[] = L"TAVREL_TEST_SAVE_TARGET";
const wchar_t kEventVariable[] = L"TAVREL_TEST_SAVE_EVENT";

// Big enough that a save takes a while, different enough in size that a
// torn file cannot pass for either.
void FillLong(CChapterData &data) {
    for (DWORD i = 0; i < 3000; ++i) data.Add(Chapter(i * 1000, i % 3, i * 40, L"長いリストの章 " + std::to_wstring(i)));
}

void FillShort(CChapterData &data) {
    for (DWORD i = 0; i < 3; ++i) data.Add(Chapter(i, 0, i, L"short " + std::to_wstring(i)));
}

std::wstring Variable(const wchar_t *name) {
    wchar_t value[1024] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

TEST(ChapterFileKillTest, DISABLED_ChildSavesOverAndOver) {
    const std::wstring target = Variable(kTargetVariable);
    if (target.empty()) GTEST_SKIP() << "run by ChapterFileKillTest.KilledSaveLeavesOldOrNewFile";
    win::unique_handle saved(::OpenEventW(EVENT_MODIFY_STATE, FALSE, Variable(kEventVariable).c_str()));
    CChapterData longList, shortList;
    FillLong(longList);
    FillShort(shortList);
    for (unsigned round = 0;; ++round) {
        ASSERT_TRUE((round % 2 ? longList : shortList).Save(target));
        if (round == 0 && saved) ::SetEvent(saved.get());
    }
}

struct CChild {
    win::unique_handle m_Process;
    win::unique_handle m_Thread;
};

bool StartChild(CChild &child) {
    wchar_t program[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring command = std::wstring(L"\"") + program +
                           L"\" --gtest_filter=ChapterFileKillTest.DISABLED_ChildSavesOverAndOver"
                           L" --gtest_also_run_disabled_tests";
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    win::unique_hfile nul(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                        OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.get();
    startup.hStdOutput = nul.get();
    startup.hStdError = nul.get();
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
        return false;
    child.m_Process.reset(info.hProcess);
    child.m_Thread.reset(info.hThread);
    return true;
}

TEST(ChapterFileKillTest, KilledSaveLeavesOldOrNewFile) {
    const std::wstring folder = MakeTempFolder(L"killed");
    ASSERT_FALSE(folder.empty());
    const std::wstring target = folder + L"\\target.ini";
    CChapterData longList, shortList;
    FillLong(longList);
    FillShort(shortList);
    const std::string longBytes = Utf16LeFile(CChapterFile::Format(longList).substr(1));
    const std::string shortBytes = Utf16LeFile(CChapterFile::Format(shortList).substr(1));
    ASSERT_TRUE(longList.Save(target));

    std::mt19937 random(::GetTickCount());
    std::uniform_int_distribution<int> delay(0, 30);
    const std::wstring eventName = L"TavrelChapterKillTest_" + std::to_wstring(::GetCurrentProcessId());
    ::SetEnvironmentVariableW(kTargetVariable, target.c_str());
    ::SetEnvironmentVariableW(kEventVariable, eventName.c_str());
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        win::unique_handle saved(::CreateEventW(nullptr, FALSE, FALSE, eventName.c_str()));
        ASSERT_TRUE(saved);
        CChild child;
        ASSERT_TRUE(StartChild(child));
        const HANDLE waits[] = {saved.get(), child.m_Process.get()};
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForMultipleObjects(2, waits, FALSE, 60000))
            << "the child ended or never saved";
        ::Sleep(delay(random));
        ::TerminateProcess(child.m_Process.get(), 9);
        ::WaitForSingleObject(child.m_Process.get(), INFINITE);

        std::string bytes;
        ASSERT_TRUE(ReadBytes(target, bytes));
        EXPECT_TRUE(bytes == longBytes || bytes == shortBytes) << "a file of " << bytes.size() << " bytes";
    }
    ::SetEnvironmentVariableW(kTargetVariable, nullptr);
    ::SetEnvironmentVariableW(kEventVariable, nullptr);
    RemoveTree(folder);
}

}  // namespace
