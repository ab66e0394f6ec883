// The chapter file's path: the plug-in folder (here the test program's),
// "Chapter", and the recording's file name with ".ini" for its extension.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "chapter/ChapterData.h"
#include "support/TestFiles.h"

using testing_support::ProgramFolder;

namespace {

std::wstring PathFor(const std::wstring &recorded) {
    std::wstring result = L"left over from before";
    GetChapterFilePath(ProgramFolder() + L"Chapter", recorded, result);
    return result;
}

TEST(ChapterPathTest, UsesOnlyTheFileNameWithItsLastExtensionReplaced) {
    const struct {
        const wchar_t *recorded;
        const wchar_t *file;
    } cases[] = {
        {L"D:\\rec\\news.ts", L"news.ini"},
        {L"D:\\rec\\news", L"news.ini"},
        {L"D:\\rec\\news.part2.ts", L"news.part2.ini"},
        // Same name elsewhere, or another extension: one shared file.
        {L"D:\\a\\news.ts", L"news.ini"},
        {L"E:\\b\\news.m2ts", L"news.ini"},
        {L"\\\\server\\share\\深夜アニメ.ts", L"深夜アニメ.ini"},
        {L"news.ts", L"news.ini"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.recorded);
        EXPECT_EQ(ProgramFolder() + L"Chapter\\" + c.file, PathFor(c.recorded));
    }
}

// A result that would not fit in MAX_PATH units is no path at all, never the
// "Chapter" folder itself.
TEST(ChapterPathTest, GivesNoPathWhenTheResultCannotBeFormedWhole) {
    const std::wstring folder = ProgramFolder() + L"Chapter\\";
    const size_t longest = MAX_PATH - 1 - folder.size() - 4;  // room for the name before ".ini"
    ASSERT_LT(longest, 240u);

    const std::wstring fits(longest, L'f');
    EXPECT_EQ(folder + fits + L".ini", PathFor(L"D:\\" + fits + L".ts"));
    EXPECT_EQ(static_cast<size_t>(MAX_PATH - 1), PathFor(L"D:\\" + fits + L".ts").size());

    const std::wstring tooLong(longest + 1, L'g');
    EXPECT_EQ(L"", PathFor(L"D:\\" + tooLong + L".ts"));
    EXPECT_EQ(L"", PathFor(L"D:\\" + tooLong));
    EXPECT_EQ(L"", PathFor(L"D:\\rec\\" + std::wstring(MAX_PATH, L'h') + L".ts"));
}

TEST(ChapterPathTest, TheChapterFolderLiesBesideTheModule) {
    EXPECT_EQ(ProgramFolder() + L"Chapter", ChapterFolderOf(nullptr));
    EXPECT_EQ(ProgramFolder() + L"Chapter", ChapterFolderOf(::GetModuleHandleW(nullptr)));
    // A handle that names no module gives no folder, never the current one.
    EXPECT_EQ(L"", ChapterFolderOf(reinterpret_cast<HMODULE>(0x10)));
}

TEST(ChapterPathTest, WithoutAChapterFolderThereIsNoPath) {
    std::wstring result = L"left over from before";
    GetChapterFilePath(L"", L"D:\rec\news.ts", result);
    EXPECT_EQ(L"", result);
    GetChapterFilePath(std::wstring(MAX_PATH, L'c'), L"D:\rec\news.ts", result);
    EXPECT_EQ(L"", result);
}

}  // namespace
