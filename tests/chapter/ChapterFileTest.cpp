// The chapter file: its layout, what loads from it, round trips, and saves
// that cannot complete.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProfileOracle.h"
#include "chapter/ChapterExport.h"
#include "chapter/ChapterFile.h"
#include "support/FailingWriter.h"
#include "support/TestFiles.h"

using chapter_test::AnsiFile;
using chapter_test::Chapter;
using chapter_test::Describe;
using chapter_test::LoadKeyByKey;
using chapter_test::ProfileInt;
using chapter_test::ProfileString;
using chapter_test::ReadSavedText;
using chapter_test::SameChapters;
using chapter_test::Utf16LeFile;
using testing_support::CDiskFullWriter;
using testing_support::FileExists;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {

// Checks how chapter lists are saved to and loaded from disk, through CChapterData and, where the
// writer or the reported problem matters, CChapterFile directly. A typical test saves a list or
// writes a file by hand, loads it with LoadOrDie and compares with SameChapters; two of them also
// load it with LoadKeyByKey as a second opinion. Layout tests read the raw text or bytes instead,
// since a load would hide stray keys. Tests of failing saves first put an old file in place and
// compare its bytes afterwards. Files go into m_Folder, which lives as long as the fixture object.
class ChapterFileTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so no test works with paths
    // built on an empty folder name.
    void SetUp() override { ASSERT_FALSE(m_Folder.Path().empty()); }

    // Only joins the names and creates nothing. The name may lead through a subfolder, even one
    // that does not exist, as the tests for missing folders need.
    std::wstring PathOf(const std::wstring &name) const { return m_Folder / name; }

    // A file in the layout the profile functions write: ANSI, CR LF.
    std::wstring WriteAnsi(const std::wstring &name, const std::wstring &text) {
        // EXPECT rather than ASSERT below, because gtest's ASSERT macros return without a value
        // and this method has one to return. The path comes back even if the write failed; the
        // test is then already marked as failed.
        const std::wstring path = PathOf(name);
        EXPECT_TRUE(WriteBytes(path, AnsiFile(text)));
        return path;
    }

    // Does not stop the test: a null result is recorded as a failure and replaced by an empty
    // list, so callers can use the pointer without a check. Ownership of what Load returns passes
    // to the unique_ptr.
    std::unique_ptr<CChapterData> LoadOrDie(const std::wstring &path) {
        std::unique_ptr<CChapterData> data(CChapterData::Load(path));
        EXPECT_NE(nullptr, data.get());
        if (!data) data.reset(new CChapterData);
        return data;
    }

    // Built with the fixture object, before SetUp checks it.
    testing_support::CTempFolder m_Folder{L"chapter"};
};

// Appends to whatever the list already holds; the order of the vector becomes the order of the
// list.
void Fill(CChapterData &data, const std::vector<CChapterInfo> &chapters) {
    for (const CChapterInfo &chapter : chapters) data.Add(chapter);
}

// Ends the last line with CR LF as well. No lines at all give an empty text, which the "empty
// file" case relies on.
std::wstring Lines(const std::vector<std::wstring> &lines) {
    std::wstring text;
    for (const std::wstring &line : lines) text += line + L"\r\n";
    return text;
}

// A position is 64 bits wide and saved as two decimal halves. The second chapter stands at
// 5,000,000,000, which is 1 * 4294967296 + 705032704, hence PosHigh_1=1 and PosLow_1=705032704.
TEST_F(ChapterFileTest, WritesTheExampleLayoutAsUtf16WithByteOrderMark) {
    CChapterData data;
    Fill(data, {Chapter(71303168, 95000, L"Opening"),
                Chapter(MakePosition(705032704, 1), 1865000, L"Main part")});
    const std::wstring path = PathOf(L"example.ini");
    ASSERT_TRUE(data.Save(path));

    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, bytes));
    const std::wstring expected =
        Lines({L"[Settings]", L"Count=2", L"Time_0=95000", L"PosLow_0=71303168", L"PosHigh_0=0",
               L"Text_0=Opening", L"Time_1=1865000", L"PosLow_1=705032704", L"PosHigh_1=1",
               L"Text_1=Main part"});
    // Compares bytes, so the encoding, the key order and the line ends are all part of the check.
    EXPECT_EQ(Utf16LeFile(expected), bytes);

    // The Windows functions read it as written.
    EXPECT_EQ(2u, ProfileInt(path, L"Settings", L"Count", 0));
    EXPECT_EQ(705032704u, ProfileInt(path, L"Settings", L"PosLow_1", 0));
    EXPECT_EQ(L"Main part", ProfileString(path, L"Settings", L"Text_1", 1023));
    // The temporary file must be gone once the save has succeeded.
    EXPECT_FALSE(FileExists(path + L".tmp"));
}

// Titles in any script, blanks and quotes at their ends, and numbers at their
// limits survive a save and a load, here and through the profile functions.
TEST_F(ChapterFileTest, RoundTripsTitlesAndNumbers) {
    // The profile functions strip blanks and one pair of matching quotes around a value, so titles
    // that begin or end with these only survive if the file protects them. The last two titles are
    // both 1,022 units long, one of them with a leading blank, so protecting it must not cost it
    // any units.
    const std::wstring titles[] = {
        L"第1話「始まりの朝」",
        L"한국어 제목",
        L"عنوان عربي",
        L"Заголовок",
        L"emoji \U0001F3AC and \U00020BB7",
        std::wstring(1, static_cast<wchar_t>(0xD83C)) + L" lone surrogate",
        L"",
        L" leading blank",
        L"trailing blank\t",
        L"\"quoted\"",
        L"'single'",
        L"\"",
        L"'",
        L"\"half",
        L"\"mixed'",
        L"  \"both\"  ",
        L"=;[Settings] Count=7",
        L"\x3000全角スペース\x3000",
        std::wstring(1022, L'x'),
        L" " + std::wstring(1021, L'y'),
    };
    // Values around the limits of signed and unsigned 32-bit numbers. 4294967295 is left out
    // because these also serve as high halves, where all ones reads back as zero.
    const DWORD numbers[] = {0, 1, 2147483647u, 2147483648u, 4294967294u};
    CChapterData data;
    DWORD n = 0;
    for (const std::wstring &title : titles) {
        // Shifts the numbers by one for each title, so every number gets a turn in each field. For
        // n = 3 the low half is 2147483648, the high half 4294967294 and the time wraps round to
        // 0.
        const DWORD a = numbers[n % 5], b = numbers[(n + 1) % 5], c = numbers[(n + 2) % 5];
        data.Add(Chapter(MakePosition(a, b), c, title));
        ++n;
    }
    // All ones is an ordinary value for the low half and for the time; only the high half treats
    // it as missing.
    data.Add(Chapter(4294967295u, 4294967295u, L"max"));
    const std::wstring path = PathOf(L"round.ini");
    ASSERT_TRUE(data.Save(path));

    std::unique_ptr<CChapterData> loaded = LoadOrDie(path);
    EXPECT_TRUE(SameChapters(data, *loaded));
    // The same file read a second way, so that a mistake shared by Save and Load would still show.
    std::unique_ptr<CChapterData> reference(LoadKeyByKey(path));
    EXPECT_TRUE(SameChapters(data, *reference));
}

// On load, a PosHigh of all ones counts as a missing key. PowHigh is then tried, is missing too,
// and the high half becomes 0, so this position comes back as plain 10. The test fixes that this
// one value does not survive.
TEST_F(ChapterFileTest, HighHalfOfAllOnesReadsBackAsZero) {
    CChapterData data;
    data.Add(Chapter(MakePosition(10, 4294967295u), 20, L"t"));
    const std::wstring path = PathOf(L"high.ini");
    ASSERT_TRUE(data.Save(path));
    std::unique_ptr<CChapterData> loaded = LoadOrDie(path);
    CChapterData expected;
    expected.Add(Chapter(10, 20, L"t"));
    EXPECT_TRUE(SameChapters(expected, *loaded));
}

// A CR or LF in a title must not start a line of its own: "x", CR, LF,
// "Count=999" would otherwise plant a key.
TEST_F(ChapterFileTest, WritesLineBreaksInTitlesAsSpaces) {
    // Each CR and each LF becomes one space, so CR LF leaves two. The second title then ends in a
    // blank and is written in quotes, which the load takes off again.
    CChapterData data;
    Fill(data, {Chapter(1, 1, L"x\r\nCount=999"), Chapter(2, 2, L"a\rb\nc\r")});
    const std::wstring path = PathOf(L"breaks.ini");
    ASSERT_TRUE(data.Save(path));

    std::wstring text;
    // Reads the text itself, where a planted line would be visible.
    ASSERT_TRUE(ReadSavedText(path, text));
    EXPECT_EQ(Lines({L"[Settings]", L"Count=2", L"Time_0=1", L"PosLow_0=1", L"PosHigh_0=0",
                     L"Text_0=x  Count=999", L"Time_1=2", L"PosLow_1=2", L"PosHigh_1=0",
                     L"Text_1=\"a b c \""}),
              text);
    CChapterData expected;
    Fill(expected, {Chapter(1, 1, L"x  Count=999"), Chapter(2, 2, L"a b c ")});
    EXPECT_TRUE(SameChapters(expected, *LoadOrDie(path)));
}

// An empty list is stored as no file at all. Saving it again when the file is already gone still
// succeeds, and loading the missing file gives an empty list, not null, so the round trip closes.
TEST_F(ChapterFileTest, EmptyListRemovesTheFile) {
    const std::wstring path = PathOf(L"gone.ini");
    CChapterData one;
    one.Add(Chapter(1, 1, L"t"));
    ASSERT_TRUE(one.Save(path));
    ASSERT_TRUE(FileExists(path));

    const CChapterData empty;
    EXPECT_TRUE(empty.Save(path));
    EXPECT_FALSE(FileExists(path));
    EXPECT_TRUE(empty.Save(path));  // nothing left to remove

    std::unique_ptr<CChapterData> loaded(CChapterData::Load(path));
    ASSERT_NE(nullptr, loaded.get());
    EXPECT_EQ(0u, loaded->GetCount());
}

TEST_F(ChapterFileTest, SavingTwoOverFiveLeavesOnlyTheTwo) {
    // The old file as the profile functions wrote it, "PowHigh" keys and all.
    std::vector<std::wstring> old = {L"[Settings]", L"Count=5"};
    // Chapter i has time i and low half i, with a high half of 1 under the old key name.
    for (int i = 0; i < 5; ++i) {
        const std::wstring n = std::to_wstring(i);
        old.insert(old.end(), {L"Time_" + n + L"=" + n, L"PosLow_" + n + L"=" + n,
                               L"PowHigh_" + n + L"=1", L"Text_" + n + L"=old " + n});
    }
    const std::wstring path = WriteAnsi(L"five.ini", Lines(old));
    std::unique_ptr<CChapterData> five = LoadOrDie(path);
    ASSERT_EQ(5u, five->GetCount());

    CChapterData two;
    // Takes the first two through GetAt, so the saved chapters are ones that came from the old
    // file, high half included.
    for (int i = 0; i < 2; ++i) {
        CChapterInfo chapter;
        ASSERT_TRUE(five->GetAt(i, chapter));
        two.Add(chapter);
    }
    ASSERT_TRUE(two.Save(path));
    // Loading again would prove nothing here: with Count=2, leftover keys of chapters 2 to 4 would
    // be ignored. The raw text shows that they are gone and that the high half now stands under
    // "PosHigh".
    std::wstring text;
    ASSERT_TRUE(ReadSavedText(path, text));
    EXPECT_EQ(Lines({L"[Settings]", L"Count=2", L"Time_0=0", L"PosLow_0=0", L"PosHigh_0=1",
                     L"Text_0=old 0", L"Time_1=1", L"PosLow_1=1", L"PosHigh_1=1", L"Text_1=old 1"}),
              text);
}

// One hand-written file and the list it must load as. The name labels a failure.
struct LoadCase {
    const char *name;
    std::vector<std::wstring> lines;
    std::vector<CChapterInfo> expected;
};

std::wstring Repeat(wchar_t c, size_t n) { return std::wstring(n, c); }

// Missing keys give their defaults, "Count" decides how many chapters there
// are, and "PowHigh" stands in for a missing "PosHigh".
TEST_F(ChapterFileTest, LoadsByCountWithDefaultsForMissingKeys) {
    // Count is taken as a signed number, so 2147483648 is the most negative one and gives no
    // chapters, like -1. A Count of 3 with two chapters present adds a third at time 0 and
    // position 0 with an empty title. For the high half, PosHigh=2 wins over PowHigh=1, but
    // PosHigh=-1 is all ones and gives way to PowHigh=7. The long title has 1,030 units, of which
    // the first 1,022 stay.
    const std::vector<LoadCase> cases = {
        {"no Count", {L"[Settings]", L"Time_0=5", L"Text_0=a"}, {}},
        {"Count 0", {L"[Settings]", L"Count=0", L"Time_0=5"}, {}},
        {"Count negative", {L"[Settings]", L"Count=-1", L"Time_0=5"}, {}},
        {"Count most negative", {L"[Settings]", L"Count=2147483648", L"Time_0=5"}, {}},
        {"Count above the chapters present",
         {L"[Settings]", L"Count=3", L"Time_0=1", L"PosLow_0=2", L"PosHigh_0=0", L"Text_0=a",
          L"Time_1=3", L"PosLow_1=4", L"PosHigh_1=5", L"Text_1=b"},
         {Chapter(2, 1, L"a"), Chapter(MakePosition(4, 5), 3, L"b"), Chapter(0, 0, L"")}},
        {"chapters beyond Count ignored",
         {L"[Settings]", L"Count=1", L"Text_0=a", L"Text_1=b"},
         {Chapter(0, 0, L"a")}},
        {"PowHigh alone",
         {L"[Settings]", L"Count=1", L"PowHigh_0=1"},
         {Chapter(MakePosition(0, 1), 0, L"")}},
        {"PosHigh over PowHigh",
         {L"[Settings]", L"Count=1", L"PosHigh_0=2", L"PowHigh_0=1"},
         {Chapter(MakePosition(0, 2), 0, L"")}},
        {"PosHigh all ones, no PowHigh",
         {L"[Settings]", L"Count=1", L"PosHigh_0=4294967295"},
         {Chapter(0, 0, L"")}},
        {"PosHigh all ones falls to PowHigh",
         {L"[Settings]", L"Count=1", L"PosHigh_0=-1", L"PowHigh_0=7"},
         {Chapter(MakePosition(0, 7), 0, L"")}},
        {"title cut at 1022 units",
         {L"[Settings]", L"Count=1", L"Text_0=" + Repeat(L'a', 1022) + L"bcdefghi"},
         {Chapter(0, 0, Repeat(L'a', 1022))}},
        {"keys in another case, order and section",
         {L"[other]", L"Count=9", L"[SETTINGS]", L"text_0=t", L"COUNT=1", L"posLOW_0=8"},
         {Chapter(8, 0, L"t")}},
        {"empty file", {}, {}},
    };
    // Numbers the files, so that no case reads what another one wrote.
    int n = 0;
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path =
            WriteAnsi(L"load" + std::to_wstring(n++) + L".ini", Lines(c.lines));
        CChapterData expected;
        Fill(expected, c.expected);
        EXPECT_TRUE(SameChapters(expected, *LoadOrDie(path)));
        std::unique_ptr<CChapterData> reference(LoadKeyByKey(path));
        // The reference reader is held to the same expected list, which checks the table as well
        // as Load.
        EXPECT_TRUE(SameChapters(expected, *reference));
    }
}

// Load treats all three as a list without chapters and does not return null. CChapterFile::Read is
// stricter and reports a missing file as a problem.
TEST_F(ChapterFileTest, MissingFileOrEmptyPathLoadsAnEmptyList) {
    EXPECT_EQ(0u, LoadOrDie(PathOf(L"none.ini"))->GetCount());
    EXPECT_EQ(0u, LoadOrDie(PathOf(L"no folder\\none.ini"))->GetCount());
    EXPECT_EQ(0u, LoadOrDie(L"")->GetCount());
}

// The files that the profile functions wrote are in the ANSI code page.
TEST_F(ChapterFileTest, LoadsAnsiFilesInTheSystemCodePage) {
    // Stays empty until a title is found that the machine's own code page can hold; which one that
    // is depends on the system the test runs on.
    std::wstring title;
    for (const wchar_t *candidate : {L"café €", L"チャプター", L"Глава"}) {
        // Set by the conversion when a character had to be replaced. WC_NO_BEST_FIT_CHARS matters
        // here: without it a similar letter could be put in silently and the title would not come
        // back the same.
        BOOL lost = FALSE;
        // The converted bytes are not used; only the flag counts.
        char narrow[64];
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, candidate, -1, narrow, sizeof(narrow),
                              nullptr, &lost);
        if (!lost) {
            title = candidate;
            break;
        }
    }
    // Fails, with the number of the code page, where none of the three titles fits.
    ASSERT_FALSE(title.empty()) << "code page " << ::GetACP();
    SCOPED_TRACE(::testing::Message() << "code page " << ::GetACP());
    const std::wstring path = WriteAnsi(
        L"ansi.ini", Lines({L"[Settings]", L"Count=1", L"PosLow_0=3", L"Text_0=" + title}));
    CChapterData expected;
    expected.Add(Chapter(3, 0, title));
    EXPECT_TRUE(SameChapters(expected, *LoadOrDie(path)));
}

// A huge Count must not decide how much is allocated. The list stops at kMaxChapterCount, still
// takes the keys that exist, and fills the rest with defaults, as the last chapter's empty title
// shows.
TEST_F(ChapterFileTest, HostileCountTakesAtMostTheMaximum) {
    const std::wstring path = WriteAnsi(
        L"hostile.ini", Lines({L"[Settings]", L"Count=2147483647", L"Text_0=a", L"PosLow_1=9"}));
    std::unique_ptr<CChapterData> loaded = LoadOrDie(path);
    ASSERT_EQ(kMaxChapterCount, loaded->GetCount());
    CChapterInfo chapter;
    ASSERT_TRUE(loaded->GetAt(0, chapter));
    EXPECT_EQ(L"a", chapter.m_Text);
    ASSERT_TRUE(loaded->GetAt(1, chapter));
    EXPECT_EQ(9u, chapter.m_PosLow);
    ASSERT_TRUE(loaded->GetAt(kMaxChapterCount - 1, chapter));
    EXPECT_EQ(L"", chapter.m_Text);
}

// The limit itself is still allowed: a file of exactly kMaxChapterFileBytes gives its one chapter,
// while one byte more gives an empty list.
TEST_F(ChapterFileTest, FileOverTheSizeLimitIsNotRead) {
    const std::string head = AnsiFile(Lines({L"[Settings]", L"Count=1", L"Text_0=a"}));
    for (const DWORD size : {kMaxChapterFileBytes, kMaxChapterFileBytes + 1}) {
        SCOPED_TRACE(size);
        const std::wstring path = PathOf(L"big" + std::to_wstring(size) + L".ini");
        // A valid small file padded with blanks to the wanted size. The blanks follow the last
        // line end, so they belong to no key.
        std::string bytes(size, ' ');
        bytes.replace(0, head.size(), head);
        ASSERT_TRUE(WriteBytes(path, bytes));
        EXPECT_EQ(size <= kMaxChapterFileBytes ? 1u : 0u, LoadOrDie(path)->GetCount());
        ::DeleteFileW(path.c_str());
    }
}

// Saves that could write a file too big to read back are refused.
TEST_F(ChapterFileTest, RefusesToSaveBeyondTheLimits) {
    const std::wstring path = PathOf(L"limits.ini");
    // An old file that both refused saves must leave as it is, byte for byte.
    const std::string old = Utf16LeFile(Lines({L"[Settings]", L"Count=0"}));
    ASSERT_TRUE(WriteBytes(path, old));

    CChapterData tooMany;
    // Runs up to and including the maximum, so the list holds one chapter too many.
    for (DWORD i = 0; i <= kMaxChapterCount; ++i) tooMany.Add(Chapter(i, i, L""));
    EXPECT_FALSE(tooMany.Save(path));

    CChapterData tooBig;
    // At two bytes a unit the title alone takes up the limit, and the section line and the keys
    // come on top.
    tooBig.Add(Chapter(0, 0, std::wstring(kMaxChapterFileBytes / 2, L'x')));
    EXPECT_FALSE(tooBig.Save(path));

    std::string now;
    ASSERT_TRUE(ReadBytes(path, now));
    EXPECT_EQ(old, now);
}

// The temporary name of a chapter file of MAX_PATH - 1 units runs past
// MAX_PATH.
TEST_F(ChapterFileTest, SavesAChapterFileWhosePathFillsMaxPath) {
    // MAX_PATH, 260, counts the closing NUL, so the longest classic path has 259 units. The name
    // is filled up to that length, less 4 for ".ini"; adding ".tmp" then makes 263.
    const std::wstring folder = m_Folder.Path() + L"\\";
    const std::wstring path =
        folder + std::wstring(MAX_PATH - 1 - folder.size() - 4, L'n') + L".ini";
    ASSERT_EQ(static_cast<size_t>(MAX_PATH - 1), path.size());
    CChapterData data;
    data.Add(Chapter(MakePosition(5, 6), 7, L"long"));
    ASSERT_TRUE(data.Save(path));
    EXPECT_TRUE(SameChapters(data, *LoadOrDie(path)));
    // The second save meets an existing file, so replacing it has to work at this length as well
    // as creating it.
    data.Add(Chapter(MakePosition(8, 9), 10, L"again"));
    ASSERT_TRUE(data.Save(path));
    EXPECT_TRUE(SameChapters(data, *LoadOrDie(path)));
}

// Puts one obstacle after another in the way. A save that fails must return false, leave the old
// bytes in place and not leave a temporary file of its own.
TEST_F(ChapterFileTest, FailedSaveReportsFalseAndKeepsTheOldFile) {
    CChapterData one;
    one.Add(Chapter(1, 1, L"new"));
    const CChapterData empty;
    const std::string old = Utf16LeFile(Lines({L"[Settings]", L"Count=1", L"Text_0=old"}));
    const std::wstring path = PathOf(L"kept.ini");

    ASSERT_TRUE(WriteBytes(path, old));
    // Makes the write fail as if the disk were full. Only CChapterFile::Save takes a writer and
    // fills in a problem; CChapterData::Save gives just true or false.
    CDiskFullWriter full;
    CProblem problem;
    EXPECT_FALSE(CChapterFile::Save(one, path, full, problem));
    EXPECT_EQ(ProblemCode::kFileWrite, problem.m_Code);
    EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), problem.m_SystemError);
    // The problem names the chapter file the caller asked for, not the temporary one.
    EXPECT_EQ(path, problem.m_File);
    std::string now;
    ASSERT_TRUE(ReadBytes(path, now));
    EXPECT_EQ(old, now) << "disk full";
    EXPECT_FALSE(FileExists(path + L".tmp"));

    // Something that is not a file stands where the temporary file goes.
    ASSERT_TRUE(::CreateDirectoryW((path + L".tmp").c_str(), nullptr));
    EXPECT_FALSE(one.Save(path));
    ASSERT_TRUE(ReadBytes(path, now));
    EXPECT_EQ(old, now) << "temporary name taken";
    ASSERT_TRUE(::RemoveDirectoryW((path + L".tmp").c_str()));

    // The chapter file's name is a folder's.
    const std::wstring folder = PathOf(L"folder.ini");
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_FALSE(one.Save(folder));
    // Saving an empty list means removing the file, which must also fail when a folder has that
    // name.
    EXPECT_FALSE(empty.Save(folder));
    EXPECT_TRUE(::GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(FileExists(folder + L".tmp"));

    // A missing folder is not created.
    EXPECT_FALSE(one.Save(PathOf(L"missing\\a.ini")));
    EXPECT_FALSE(FileExists(PathOf(L"missing")));

    EXPECT_FALSE(one.Save(L""));
    // Unlike a file that is already gone, an empty path is a failure even for an empty list.
    EXPECT_FALSE(empty.Save(L""));
}

TEST_F(ChapterFileTest, SaveIntoReadOnlyFolderReportsFalse) {
    const std::wstring folder = PathOf(L"readonly");
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring path = folder + L"\\a.ini";
    const std::string old = Utf16LeFile(Lines({L"[Settings]", L"Count=0"}));
    ASSERT_TRUE(WriteBytes(path, old));
    ASSERT_TRUE(::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_READONLY));
    // Whether the attribute on a folder stops new files depends on the system and the account, so
    // this tries it first.
    const bool writable = WriteBytes(folder + L"\\probe", "x");
    // GTEST_SKIP returns at once, so the probe file and the attribute have to be dealt with before
    // it.
    if (writable) {
        ::DeleteFileW((folder + L"\\probe").c_str());
        ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "this account writes into read-only folders (Wine run as root)";
    }
    CChapterData one;
    one.Add(Chapter(1, 1, L"new"));
    EXPECT_FALSE(one.Save(path));
    ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::string now;
    ASSERT_TRUE(ReadBytes(path, now));
    EXPECT_EQ(old, now);
}

}  // namespace

namespace {

// A title whose limit falls inside a pair of surrogates loses the pair
// whole, so that no export of it shows U+FFFD.
TEST_F(ChapterFileTest, TitlesAreCutOnAWholeCharacter) {
    // Two units here, as wchar_t has 16 bits on Windows.
    const std::wstring pair = L"\U0001F600";
    // In the first case the pair's first half would take the last free place, so both halves go
    // and the title ends one unit short of kMaxTitleUnits. In the second the pair takes the last
    // two places exactly and only the "y" is lost. In the third the leading blank counts towards
    // the limit but the quotes around the value do not, so the result again has kMaxTitleUnits - 1
    // units.
    const struct {
        const char *label;
        std::wstring title;
        std::wstring want;
    } cases[] = {
        {"the limit splits the pair", std::wstring(kMaxTitleUnits - 1, L'x') + pair + L"y",
         std::wstring(kMaxTitleUnits - 1, L'x')},
        {"the pair ends at the limit", std::wstring(kMaxTitleUnits - 2, L'x') + pair + L"y",
         std::wstring(kMaxTitleUnits - 2, L'x') + pair},
        {"quoted, the limit splitting the pair",
         L" " + std::wstring(kMaxTitleUnits - 2, L'x') + pair + L" ",
         L" " + std::wstring(kMaxTitleUnits - 2, L'x')},
    };
    for (const auto &c : cases) {
        CChapterData data;
        data.Add(Chapter(1, 2, c.title));
        const std::wstring path = PathOf(L"cut.ini");
        ASSERT_TRUE(data.Save(path));
        std::unique_ptr<CChapterData> loaded = LoadOrDie(path);
        CChapterInfo chapter;
        ASSERT_TRUE(loaded->GetAt(0, chapter)) << c.label;
        // The lengths are compared first because they print as two short numbers, while the titles
        // run to about a thousand units.
        EXPECT_EQ(c.want.size(), chapter.m_Text.size()) << c.label;
        EXPECT_TRUE(c.want == chapter.m_Text) << c.label;
        // Half a pair left in the title would be exported as EF BF BD, the UTF-8 form of U+FFFD.
        for (ExportFormat format : {ExportFormat::kOgm, ExportFormat::kFfMetadata,
                                    ExportFormat::kMatroska, ExportFormat::kText})
            EXPECT_EQ(std::string::npos, ExportChapters(*loaded, format).find("\xEF\xBF\xBD"))
                << c.label;
    }
}

// The console programs refuse a file that is no chapter file; the plug-in
// reads it as an empty list, so that a damaged file never stops the host.
TEST_F(ChapterFileTest, AFileThatIsNoChapterFile) {
    // What makes a chapter file is a Count key in the Settings section, in any letter case. Its
    // value does not matter: 0 and even an empty value pass. A Count in another section, or a
    // Settings section without one, does not.
    const struct {
        const char *label;
        std::string bytes;
        bool chapterFile;
        DWORD count;
    } cases[] = {
        {"a transport stream", std::string("\x47\x40\x11\x10", 4) + std::string(184, '\xFF'), false,
         0},
        {"empty", "", false, 0},
        {"Count in another section", AnsiFile(Lines({L"[Other]", L"Count=1", L"Time_0=5"})), false,
         0},
        {"Settings without a Count", AnsiFile(Lines({L"[Settings]", L"Time_0=5"})), false, 0},
        {"Count=0", AnsiFile(Lines({L"[Settings]", L"Count=0"})), true, 0},
        {"an empty Count", AnsiFile(Lines({L"[settings]", L"count="})), true, 0},
        {"one chapter", AnsiFile(Lines({L"[Settings]", L"Count=1", L"Time_0=5"})), true, 1},
    };
    for (const auto &c : cases) {
        const std::wstring path = PathOf(L"maybe.ini");
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        // Separate lists and problems, so that nothing from the strict read can reach the lenient
        // one.
        CChapterData strict, lenient;
        CProblem refused, none;
        EXPECT_EQ(c.chapterFile,
                  CChapterFile::Read(path, strict, refused, ChapterFileCheck::kChapterFileOnly))
            << c.label;
        // A refusal carries both a code and the path; a successful read leaves the problem without
        // either.
        EXPECT_EQ(c.chapterFile ? ProblemCode::kNone : ProblemCode::kNotChapterFile, refused.m_Code)
            << c.label;
        EXPECT_EQ(c.chapterFile ? std::wstring() : path, refused.m_File) << c.label;
        EXPECT_EQ(c.count, strict.GetCount()) << c.label;
        // Without the last argument the same bytes are accepted, and a file that is no chapter
        // file counts as zero chapters.
        EXPECT_TRUE(CChapterFile::Read(path, lenient, none)) << c.label;
        EXPECT_EQ(c.count, lenient.GetCount()) << c.label;
        EXPECT_EQ(c.count, LoadOrDie(path)->GetCount()) << c.label;
    }
}

// What a read that could not be done says, and which of them a read before
// a save takes as "no chapters yet".
TEST_F(ChapterFileTest, ReadProblemsNameTheFile) {
    const std::wstring big = PathOf(L"big.ini");
    // One byte over the limit is enough to be refused.
    ASSERT_TRUE(WriteBytes(big, std::string(kMaxChapterFileBytes + 1, ' ')));
    const struct {
        const char *label;
        std::wstring path;
        ProblemCode code;
        DWORD error;
        // True where nothing exists yet, so that a first save can start from an empty list. A
        // folder or a file that is too large does exist, and taking it as empty would let the
        // following save go ahead without its contents.
        bool forUpdate;
    } cases[] = {
        {"missing", PathOf(L"none.ini"), ProblemCode::kFileRead, ERROR_FILE_NOT_FOUND, true},
        {"no folder", PathOf(L"none\\none.ini"), ProblemCode::kFileRead, ERROR_PATH_NOT_FOUND,
         true},
        {"a folder", m_Folder.Path(), ProblemCode::kIsFolder, 0, false},
        {"too large", big, ProblemCode::kFileTooLarge, 0, false},
    };
    for (const auto &c : cases) {
        CChapterData data;
        CProblem problem;
        EXPECT_FALSE(CChapterFile::Read(c.path, data, problem)) << c.label;
        EXPECT_EQ(c.code, problem.m_Code) << c.label;
        // Zero for the folder and the file that is too large, where the code alone tells the
        // reason.
        EXPECT_EQ(c.error, problem.m_SystemError) << c.label;
        EXPECT_EQ(c.path, problem.m_File) << c.label;
        // A fresh problem, because the first read has already filled in the other one, and here a
        // missing file must leave kNone.
        CProblem update;
        EXPECT_EQ(c.forUpdate, CChapterFile::ReadForUpdate(c.path, data, update)) << c.label;
        EXPECT_EQ(c.forUpdate ? ProblemCode::kNone : c.code, update.m_Code) << c.label;
    }
}

}  // namespace
