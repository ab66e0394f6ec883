// Writing a chapter file under its guard: the merge of many chapters at
// once, the update that works on what the file holds at the moment of the
// write, and the save that keeps what arrived meanwhile.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chapter/ChapterStore.h"
#include "support/Chapters.h"
#include "support/FailingWriter.h"
#include "support/TestFiles.h"
#include "win/Resource.h"

namespace {

using testing_support::Chapter;
using testing_support::ChapterList;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// "title@position" for each chapter, in list order.
std::wstring Contents(const CChapterData &data) {
    std::wstring text;
    CChapterInfo chapter;
    for (int i = 0; data.GetAt(i, chapter); ++i)
        text += chapter.m_Text + L"@" + std::to_wstring(PositionOf(chapter)) + L" ";
    return text;
}

std::vector<CChapterInfo> Shuffled(std::vector<CChapterInfo> chapters, unsigned seed) {
    for (size_t i = chapters.size(); i > 1; --i) {
        seed = seed * 1103515245u + 12345u;
        std::swap(chapters[i - 1], chapters[(seed >> 8) % i]);
    }
    return chapters;
}

// Chapters at few positions, so that many share one, with high halves too.
std::vector<CChapterInfo> Crowded(int count, unsigned seed) {
    std::vector<CChapterInfo> chapters;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const ULONGLONG position = ((seed >> 8) % 7) * 0x80000000ull;
        chapters.push_back(Chapter(position, static_cast<DWORD>(i), L"n" + std::to_wstring(i)));
    }
    return chapters;
}

struct MergeCase {
    const char *m_Label;
    std::vector<CChapterInfo> m_There;
    std::vector<CChapterInfo> m_Added;
};

// The merge puts every chapter where AddByPosition, called for each in
// turn, puts it, in ordered lists and in lists that are not, and says where
// the first of them went.
TEST(ChapterMergeTest, PutsEachChapterWhereOneAtATimeWould) {
    const std::vector<CChapterInfo> ordered = {Chapter(100, 1, L"a"), Chapter(200, 2, L"b"),
                                               Chapter(200, 3, L"c"),
                                               Chapter(0x100000000ull, 4, L"d")};
    const std::vector<CChapterInfo> unordered = {Chapter(300, 1, L"p"), Chapter(100, 2, L"q"),
                                                 Chapter(200, 3, L"r"), Chapter(50, 4, L"s"),
                                                 Chapter(400, 5, L"t")};
    std::vector<CChapterInfo> byTime = Crowded(200, 7);
    std::vector<CChapterInfo> reversed(byTime.rbegin(), byTime.rend());
    std::vector<CChapterInfo> spread;
    for (int i = 0; i < 300; ++i)
        spread.push_back(
            Chapter(static_cast<ULONGLONG>(i) * 37 % 500, i, L"x" + std::to_wstring(i)));
    const MergeCase cases[] = {
        {"into an empty list", {}, {Chapter(200, 1, L"x"), Chapter(100, 2, L"y")}},
        {"among ties, in their order",
         ordered,
         {Chapter(200, 9, L"x"), Chapter(200, 8, L"y"), Chapter(100, 7, L"z"),
          Chapter(0, 6, L"w")}},
        {"into an unordered list",
         unordered,
         {Chapter(250, 9, L"x"), Chapter(50, 8, L"y"), Chapter(500, 7, L"z"), Chapter(0, 6, L"w")}},
        {"crowded, shuffled, into ordered", ordered, Crowded(500, 3)},
        {"crowded, into unordered", unordered, Crowded(500, 11)},
        {"reversed, ties kept in their order", ordered, reversed},
        {"shuffled into what they were merged with", spread, Shuffled(spread, 5)},
        {"shuffled, into an empty list", {}, Shuffled(spread, 9)},
    };
    for (const MergeCase &c : cases) {
        SCOPED_TRACE(c.m_Label);
        const std::unique_ptr<CChapterData> oneByOne = ChapterList(c.m_There);
        int firstOneByOne = -1;
        for (size_t i = 0; i < c.m_Added.size(); ++i) {
            const int at = oneByOne->AddByPosition(c.m_Added[i]);
            // Those added after the first and before it move it along.
            if (i == 0)
                firstOneByOne = at;
            else if (at <= firstOneByOne)
                ++firstOneByOne;
        }
        const std::unique_ptr<CChapterData> merged = ChapterList(c.m_There);
        std::vector<const CChapterInfo *> pointers;
        for (const CChapterInfo &chapter : c.m_Added) pointers.push_back(&chapter);
        EXPECT_EQ(firstOneByOne, merged->AddByPosition(pointers.data(), pointers.size()));
        EXPECT_EQ(Contents(*oneByOne), Contents(*merged));
        // The searches still find what they would in the list one by one.
        CChapterInfo a, b;
        int ia = -1, ib = -1;
        for (ULONGLONG p : {0ull, 150ull, 200ull, 0x90000000ull, 0x300000000ull}) {
            EXPECT_EQ(
                oneByOne->FindNext(static_cast<DWORD>(p), static_cast<DWORD>(p >> 32), a, &ia),
                merged->FindNext(static_cast<DWORD>(p), static_cast<DWORD>(p >> 32), b, &ib));
            EXPECT_EQ(ia, ib);
            EXPECT_EQ(
                oneByOne->FindPrev(static_cast<DWORD>(p), static_cast<DWORD>(p >> 32), a, &ia),
                merged->FindPrev(static_cast<DWORD>(p), static_cast<DWORD>(p >> 32), b, &ib));
            EXPECT_EQ(ia, ib);
        }
    }
}

// A loaded or copied list holds its titles in a block of their size.
TEST(ChapterMergeTest, LoadedAndCopiedListsHoldTheirTitlesExactly) {
    testing_support::CTempFolder folder(L"store");
    std::vector<CChapterInfo> chapters;
    size_t units = 0;
    for (int i = 0; i < 3000; ++i) {
        chapters.push_back(Chapter(i * 10ull, i, std::wstring(80, L'あ') + std::to_wstring(i)));
        units += chapters.back().m_Text.size();
    }
    const std::wstring path = folder / L"titles.ini";
    ASSERT_TRUE(ChapterList(chapters)->Save(path));
    const std::unique_ptr<CChapterData> loaded = CChapterData::Load(path);
    ASSERT_EQ(3000u, loaded->GetCount());
    EXPECT_EQ(units, loaded->TitleCapacity());
    EXPECT_EQ(units, loaded->Copy()->TitleCapacity());
}

class ChapterUpdateTest : public ::testing::Test {
protected:
    std::wstring PathOf(const std::wstring &name) const { return m_Folder / name; }
    void Write(const std::wstring &path, const std::vector<CChapterInfo> &chapters) {
        ASSERT_TRUE(ChapterList(chapters)->Save(path));
    }
    std::wstring OnDisk(const std::wstring &path) {
        const std::unique_ptr<CChapterData> data = CChapterData::Load(path);
        return Contents(*data);
    }
    // Adds the chapter to what the file holds when the write comes.
    static ChapterChange Adding(const CChapterInfo &chapter) {
        return [chapter](CChapterFileNow &now) {
            now.m_Chapters.AddByPosition(chapter);
            return true;
        };
    }

    testing_support::CTempFolder m_Folder{L"store"};
};

// The change runs on the file as it is at the write, and the list handed
// back is what a load reads from it: a title's line break is a space.
TEST_F(ChapterUpdateTest, TheChangeRunsOnWhatTheFileHoldsAtTheWrite) {
    const std::wstring path = PathOf(L"rec.ini");
    Write(path, {Chapter(100, 1, L"mine")});
    // Another writer, between a read of ours and our write.
    Write(path, {Chapter(100, 1, L"mine"), Chapter(300, 3, L"theirs")});
    bool existed = false;
    const CChapterUpdate update = UpdateChapterFile(path, [&](CChapterFileNow &now) {
        existed = now.m_fExists;
        now.m_Chapters.AddByPosition(Chapter(200, 2, L"line\r\nbreak"));
        now.m_Chapters.Add(Chapter(0xFFFFFFFF00000005ull, 5, L"high"));
        return true;
    });
    EXPECT_FALSE(update.m_Problem);
    EXPECT_TRUE(existed);
    EXPECT_TRUE(update.m_fWritten);
    EXPECT_EQ(L"mine@100 line  break@200 theirs@300 high@5 ", OnDisk(path));
    ASSERT_NE(nullptr, update.m_pChapters);
    EXPECT_EQ(OnDisk(path), Contents(*update.m_pChapters));
    EXPECT_EQ(FileStampOf(path), update.m_Stamp);

    // Asked for no write, the file stays byte for byte.
    std::string before, after;
    ASSERT_TRUE(ReadBytes(path, before));
    const CChapterUpdate none = UpdateChapterFile(path, [](CChapterFileNow &) { return false; });
    EXPECT_FALSE(none.m_Problem);
    EXPECT_FALSE(none.m_fWritten);
    ASSERT_TRUE(ReadBytes(path, after));
    EXPECT_EQ(before, after);
}

struct RefusalCase {
    const char *m_Label;
    ProblemCode m_Code;
    DWORD m_Error;
};

// What cannot be read whole is not replaced, a failed write leaves the file,
// and each says why.
TEST_F(ChapterUpdateTest, WhatCannotBeReadOrWrittenIsLeftAsItWasWithItsReason) {
    const std::wstring path = PathOf(L"rec.ini");
    Write(path, {Chapter(100, 1, L"kept")});
    std::string before;
    ASSERT_TRUE(ReadBytes(path, before));
    bool ran = false;
    auto change = [&](CChapterFileNow &now) {
        ran = true;
        now.m_Chapters.Add(Chapter(1, 1, L"new"));
        return true;
    };
    {
        // Open by another program without sharing.
        win::unique_hfile locked(
            ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(locked);
        const CChapterUpdate update = UpdateChapterFile(path, change);
        EXPECT_EQ(ProblemCode::kFileRead, update.m_Problem.m_Code);
        EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), update.m_Problem.m_SystemError);
        EXPECT_FALSE(ran) << "nothing read, nothing changed";
    }
    testing_support::CDiskFullWriter full;
    CChapterUpdateOptions options;
    options.m_pWriter = &full;
    const CChapterUpdate update = UpdateChapterFile(path, change, options);
    EXPECT_EQ(ProblemCode::kFileWrite, update.m_Problem.m_Code);
    EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), update.m_Problem.m_SystemError);
    EXPECT_EQ(path, update.m_Problem.m_File);
    EXPECT_EQ(nullptr, update.m_pChapters);
    std::string after;
    ASSERT_TRUE(ReadBytes(path, after));
    EXPECT_EQ(before, after);

    // The folder made first, when it is missing; a file where it goes.
    CChapterUpdateOptions inFolder;
    inFolder.m_Folder = PathOf(L"Chapter");
    EXPECT_FALSE(UpdateChapterFile(inFolder.m_Folder + L"\\a.ini", change, inFolder).m_Problem);
    EXPECT_EQ(L"new@1 ", OnDisk(inFolder.m_Folder + L"\\a.ini"));
    ASSERT_TRUE(WriteBytes(PathOf(L"NotAFolder"), "x"));
    inFolder.m_Folder = PathOf(L"NotAFolder");
    const CChapterUpdate noFolder =
        UpdateChapterFile(inFolder.m_Folder + L"\\a.ini", change, inFolder);
    EXPECT_EQ(ProblemCode::kFolderCreate, noFolder.m_Problem.m_Code);
    EXPECT_EQ(inFolder.m_Folder, noFolder.m_Problem.m_File);
    EXPECT_NE(0u, noFolder.m_Problem.m_SystemError);
}

// One writer at a time: a guard held elsewhere makes a writer wait, and one
// held past the wait leaves the file alone; a guard whose holder ended is
// taken over. Every spelling of one path meets the same guard.
TEST_F(ChapterUpdateTest, OneWriterAtATimeWhateverThePathsSpelling) {
    // Names too long for 8.3, so that the folder and the file have short
    // names as well.
    const std::wstring folder = PathOf(L"Chapter Files");
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring path = folder + L"\\a recording.ini";
    Write(path, {Chapter(100, 1, L"a")});
    std::wstring upper = path, slashed = path;
    for (wchar_t &c : upper) c = static_cast<wchar_t>(towupper(c));
    for (wchar_t &c : slashed) c = c == L'\\' ? L'/' : c;
    wchar_t shortName[MAX_PATH] = {}, shortFolder[MAX_PATH] = {};
    ASSERT_NE(0u, ::GetShortPathNameW(path.c_str(), shortName, MAX_PATH));
    ASSERT_NE(0u, ::GetShortPathNameW(folder.c_str(), shortFolder, MAX_PATH));
    ASSERT_NE(path, shortName) << "the platform made no short name";
    wchar_t here[MAX_PATH] = {};
    ASSERT_NE(0u, ::GetCurrentDirectoryW(MAX_PATH, here));
    ASSERT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
    const struct {
        const char *m_What;
        std::wstring m_Spelling;
    } spellings[] = {
        {"other letter case", upper},
        {"\\\\?\\ first", L"\\\\?\\" + path},
        {"slashes", slashed},
        {"relative", L"a recording.ini"},
        {"through ..", folder + L"\\..\\Chapter Files\\a recording.ini"},
        {"short name", shortName},
        // A file not there yet, in a folder given by its short name.
        {"short folder", std::wstring(shortFolder) + L"\\new one.ini"},
    };
    for (const auto &s : spellings) {
        const std::wstring meant =
            s.m_Spelling.find(L"new one") != std::wstring::npos ? folder + L"\\new one.ini" : path;
        EXPECT_EQ(FileGuardName(meant), FileGuardName(s.m_Spelling)) << s.m_What;
    }
    ASSERT_TRUE(::SetCurrentDirectoryW(here));
    EXPECT_NE(FileGuardName(path), FileGuardName(PathOf(L"other.ini")));
    const std::wstring shortPath = shortName;

    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE held = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        CFileGuard guard(shortPath);
        ::SetEvent(held);
        ::WaitForSingleObject(release, INFINITE);
    });
    ::WaitForSingleObject(held, INFINITE);
    CChapterUpdateOptions brief;
    brief.m_WaitMs = 100;
    const CChapterUpdate late = UpdateChapterFile(path, Adding(Chapter(200, 2, L"b")), brief);
    EXPECT_EQ(ProblemCode::kFileWrite, late.m_Problem.m_Code);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), late.m_Problem.m_SystemError);
    EXPECT_EQ(L"a@100 ", OnDisk(path));

    std::thread waiter(
        [&] { EXPECT_FALSE(UpdateChapterFile(path, Adding(Chapter(200, 2, L"b"))).m_Problem); });
    ::Sleep(100);
    EXPECT_EQ(L"a@100 ", OnDisk(path)) << "waits for the holder";
    ::SetEvent(release);
    holder.join();
    waiter.join();
    EXPECT_EQ(L"a@100 b@200 ", OnDisk(path));

    // A holder whose thread ends without letting go.
    win::unique_handle abandoned;
    std::thread([&] {
        abandoned.reset(::CreateMutexW(nullptr, FALSE, FileGuardName(path).c_str()));
        ::WaitForSingleObject(abandoned.get(), INFINITE);
    }).join();
    EXPECT_FALSE(UpdateChapterFile(path, Adding(Chapter(300, 3, L"c")), brief).m_Problem);
    EXPECT_EQ(L"a@100 b@200 c@300 ", OnDisk(path));
    ::CloseHandle(release);
    ::CloseHandle(held);
}

// 保存 of an edited list keeps the user's deletions and titles, and the
// chapters another writer put in the file since it was read.
TEST(KeepArrivedTest, AddsOnlyWhatArrivedSinceTheRead) {
    const std::unique_ptr<CChapterData> read =
        ChapterList({Chapter(100, 1, L"a"), Chapter(200, 2, L"b"), Chapter(300, 3, L"c")});
    const std::unique_ptr<CChapterData> now =
        ChapterList({Chapter(100, 1, L"a"), Chapter(200, 2, L"b"), Chapter(250, 9, L"theirs"),
                     Chapter(300, 3, L"c renamed"), Chapter(400, 4, L"same as mine")});
    // The user deleted b, retitled a and added one at 400 of their own.
    const std::unique_ptr<CChapterData> edited =
        ChapterList({Chapter(100, 1, L"A"), Chapter(300, 3, L"c"), Chapter(400, 4, L"mine")});
    EXPECT_EQ(1u, KeepArrived(*edited, *read, *now));
    EXPECT_EQ(L"A@100 theirs@250 c@300 mine@400 ", Contents(*edited));
}

}  // namespace
