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
#include "support/ChildProcess.h"
#include "support/TestFiles.h"
#include "win/Resource.h"

using chapter_test::Chapter;
using chapter_test::Utf16LeFile;
using testing_support::ReadBytes;
using testing_support::Variable;

namespace {

const wchar_t kTargetVariable[] = L"TAVREL_TEST_SAVE_TARGET";
const wchar_t kEventVariable[] = L"TAVREL_TEST_SAVE_EVENT";

// Big enough that a save takes a while, different enough in size that a
// torn file cannot pass for either.
void FillLong(CChapterData &data) {
    for (DWORD i = 0; i < 3000; ++i)
        data.Add(Chapter(MakePosition(i * 1000, i % 3), i * 40,
                         L"長いリストの章 " + std::to_wstring(i)));
}

void FillShort(CChapterData &data) {
    for (DWORD i = 0; i < 3; ++i) data.Add(Chapter(i, i, L"short " + std::to_wstring(i)));
}

TEST(ChapterFileKillTest, DISABLED_ChildSavesOverAndOver) {
    const std::wstring target = Variable(kTargetVariable);
    if (target.empty()) GTEST_SKIP() << "run by ChapterFileKillTest.KilledSaveLeavesOldOrNewFile";
    win::unique_handle saved(
        ::OpenEventW(EVENT_MODIFY_STATE, FALSE, Variable(kEventVariable).c_str()));
    CChapterData longList, shortList;
    FillLong(longList);
    FillShort(shortList);
    for (unsigned round = 0;; ++round) {
        ASSERT_TRUE((round % 2 ? longList : shortList).Save(target));
        if (round == 0 && saved) ::SetEvent(saved.get());
    }
}

TEST(ChapterFileKillTest, KilledSaveLeavesOldOrNewFile) {
    const testing_support::CTempFolder folder(L"killed");
    ASSERT_FALSE(folder.Path().empty());
    const std::wstring target = folder / L"target.ini";
    CChapterData longList, shortList;
    FillLong(longList);
    FillShort(shortList);
    const std::string longBytes = Utf16LeFile(CChapterFile::Format(longList).substr(1));
    const std::string shortBytes = Utf16LeFile(CChapterFile::Format(shortList).substr(1));
    ASSERT_TRUE(longList.Save(target));

    std::mt19937 random(::GetTickCount());
    std::uniform_int_distribution<int> delay(0, 30);
    const std::wstring eventName =
        L"TavrelChapterKillTest_" + std::to_wstring(::GetCurrentProcessId());
    ::SetEnvironmentVariableW(kTargetVariable, target.c_str());
    ::SetEnvironmentVariableW(kEventVariable, eventName.c_str());
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        win::unique_handle saved(::CreateEventW(nullptr, FALSE, FALSE, eventName.c_str()));
        ASSERT_TRUE(saved);
        win::unique_handle child;
        ASSERT_TRUE(testing_support::StartChildTest(
            L"ChapterFileKillTest.DISABLED_ChildSavesOverAndOver", child));
        const HANDLE waits[] = {saved.get(), child.get()};
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForMultipleObjects(2, waits, FALSE, 60000))
            << "the child ended or never saved";
        ::Sleep(delay(random));
        ::TerminateProcess(child.get(), 9);
        ::WaitForSingleObject(child.get(), INFINITE);

        std::string bytes;
        ASSERT_TRUE(ReadBytes(target, bytes));
        EXPECT_TRUE(bytes == longBytes || bytes == shortBytes)
            << "a file of " << bytes.size() << " bytes";
    }
    ::SetEnvironmentVariableW(kTargetVariable, nullptr);
    ::SetEnvironmentVariableW(kEventVariable, nullptr);
}

}  // namespace
