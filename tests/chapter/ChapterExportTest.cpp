// The export formats: whole files for a small list, then tables of times and
// titles as each format writes them, and the export's crash-safe write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProfileOracle.h"
#include "chapter/ChapterExport.h"
#include "support/FailingWriter.h"
#include "support/TestFiles.h"

using chapter_test::Chapter;
using testing_support::CDiskFullWriter;
using testing_support::FileExists;
using testing_support::MakeTempFolder;
using testing_support::ReadBytes;
using testing_support::RemoveTree;
using testing_support::WriteBytes;

namespace {

// Compares what ExportChapters gives for known chapter lists with expected text, in four formats.
// Export builds a CChapterData from a plain vector and returns the file as a string, and
// TitleField calls Export to cut the title out of a file of one chapter. The tests before the
// fixture stay in memory. ChapterExportFileTest then takes kSmallList to disk through
// ExportChapterFile, with the writer passed in so that a full disk can be simulated, and looks at
// both the target and the ".tmp" name beside it.
const ExportFormat kAllFormats[] = {ExportFormat::kOgm, ExportFormat::kFfMetadata,
                                    ExportFormat::kMatroska, ExportFormat::kText};
// The UTF-8 byte order mark. The ogm and text exports begin with it, even when the list is empty;
// ffmetadata and matroska begin directly with their own first line.
const char kBom[] = "\xEF\xBB\xBF";

// Labels a failed comparison with its format. kText leaves the switch and shares the last return,
// so there is a return on every path.
const char *NameOf(ExportFormat format) {
    switch (format) {
    case ExportFormat::kOgm:
        return "ogm";
    case ExportFormat::kFfMetadata:
        return "ffmetadata";
    case ExportFormat::kMatroska:
        return "matroska";
    case ExportFormat::kText:
        break;
    }
    return "text";
}

// Adds the chapters in the order given, so a test controls the list order and can check that
// chapters at one time keep it in the output.
std::string Export(const std::vector<CChapterInfo> &chapters, ExportFormat format) {
    CChapterData data;
    for (const CChapterInfo &chapter : chapters) data.Add(chapter);
    return ExportChapters(data, format);
}

// Gives a std::string, because two string literals cannot be joined with +.
std::string Utf8(const char *text) { return std::string(text); }

// Out of time order in the list, two at one time ("b" before "c" in the
// list, so also in every export).
const std::vector<CChapterInfo> kSmallList = {Chapter(300, 65000, L"b"), Chapter(100, 1500, L"a"),
                                              Chapter(200, 65000, L"c")};

// Shows how ffmetadata gets its END: it is the START of the next chapter in time order, so "a"
// runs from 1500 to 65000. "b" shares its time with "c" and ends where it starts, at 65000. "c"
// has no successor and gets its own start plus one, 65001. Line ends differ too: CR LF in ogm and
// text, a bare LF in the other two.
TEST(ChapterExportTest, WholeFilesOfASmallList) {
    const struct {
        ExportFormat format;
        std::string file;
    } cases[] = {
        {ExportFormat::kOgm, Utf8(kBom) + "CHAPTER01=00:00:01.500\r\nCHAPTER01NAME=a\r\n"
                                          "CHAPTER02=00:01:05.000\r\nCHAPTER02NAME=b\r\n"
                                          "CHAPTER03=00:01:05.000\r\nCHAPTER03NAME=c\r\n"},
        {ExportFormat::kFfMetadata,
         ";FFMETADATA1\n"
         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=65000\ntitle=a\n"
         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=65000\nEND=65000\ntitle=b\n"
         "[CHAPTER]\nTIMEBASE=1/1000\nSTART=65000\nEND=65001\ntitle=c\n"},
        {ExportFormat::kMatroska,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters>\n  <EditionEntry>\n"
         "    <ChapterAtom>\n      <ChapterTimeStart>00:00:01.500000000</ChapterTimeStart>\n"
         "      <ChapterDisplay>\n        <ChapterString>a</ChapterString>\n"
         "        <ChapterLanguage>jpn</ChapterLanguage>\n      </ChapterDisplay>\n    "
         "</ChapterAtom>\n"
         "    <ChapterAtom>\n      <ChapterTimeStart>00:01:05.000000000</ChapterTimeStart>\n"
         "      <ChapterDisplay>\n        <ChapterString>b</ChapterString>\n"
         "        <ChapterLanguage>jpn</ChapterLanguage>\n      </ChapterDisplay>\n    "
         "</ChapterAtom>\n"
         "    <ChapterAtom>\n      <ChapterTimeStart>00:01:05.000000000</ChapterTimeStart>\n"
         "      <ChapterDisplay>\n        <ChapterString>c</ChapterString>\n"
         "        <ChapterLanguage>jpn</ChapterLanguage>\n      </ChapterDisplay>\n    "
         "</ChapterAtom>\n"
         "  </EditionEntry>\n</Chapters>\n"},
        {ExportFormat::kText,
         Utf8(kBom) + "00:00:01.500\ta\r\n00:01:05.000\tb\r\n00:01:05.000\tc\r\n"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.file, Export(kSmallList, c.format)) << NameOf(c.format);
}

// An empty list still gives a file, holding only what comes before the first chapter.
TEST(ChapterExportTest, NoChapters) {
    const struct {
        ExportFormat format;
        std::string file;
    } cases[] = {
        {ExportFormat::kOgm, Utf8(kBom)},
        {ExportFormat::kFfMetadata, ";FFMETADATA1\n"},
        // An edition must hold a chapter, so there is none.
        {ExportFormat::kMatroska,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters>\n</Chapters>\n"},
        {ExportFormat::kText, Utf8(kBom)},
    };
    for (const auto &c : cases) EXPECT_EQ(c.file, Export({}, c.format)) << NameOf(c.format);
    // The text itself carries no byte order mark; only the exported file does, as the kText case
    // above shows.
    EXPECT_EQ(L"", ChapterText(CChapterData()));
}

// One chapter at the time, titled "t": what each format writes for the time.
TEST(ChapterExportTest, TimesOverTheWholeUnsignedRange) {
    // Hours are not folded into days and are padded to at least two digits, so 360000000 ms is
    // 100:00:00.000. The largest DWORD is 1193 hours (4294800000 ms) with 167295 ms left, which is
    // 2 minutes, 47 seconds and 295 ms.
    const struct {
        DWORD ms;
        const char *clock;  // ogm and text
        // The start plus one, since no chapter follows. Kept as text because the last case,
        // 4294967296, does not fit a DWORD.
        const char *ffEnd;  // ffmetadata's END of the only chapter
    } cases[] = {
        {0, "00:00:00.000", "1"},
        {999, "00:00:00.999", "1000"},
        {3723456, "01:02:03.456", "3723457"},
        {86400000, "24:00:00.000", "86400001"},
        {359999999, "99:59:59.999", "360000000"},
        {360000000, "100:00:00.000", "360000001"},
        {2147483648u, "596:31:23.648", "2147483649"},
        // The END does not wrap to 0.
        {4294967295u, "1193:02:47.295", "4294967296"},
    };
    for (const auto &c : cases) {
        const std::vector<CChapterInfo> one = {Chapter(0, c.ms, L"t")};
        const std::string clock = c.clock;
        const std::string ms = std::to_string(c.ms);
        EXPECT_EQ(Utf8(kBom) + "CHAPTER01=" + clock + "\r\nCHAPTER01NAME=t\r\n",
                  Export(one, ExportFormat::kOgm))
            << c.ms;
        EXPECT_EQ(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + ms + "\nEND=" + c.ffEnd +
                      "\ntitle=t\n",
                  Export(one, ExportFormat::kFfMetadata))
            << c.ms;
        // Looks for the time element alone. The clock has three decimals and this format writes
        // nine, hence the six zeros after it.
        EXPECT_NE(std::string::npos,
                  Export(one, ExportFormat::kMatroska)
                      .find("<ChapterTimeStart>" + clock + "000000</ChapterTimeStart>"))
            << c.ms;
        EXPECT_EQ(Utf8(kBom) + clock + "\tt\r\n", Export(one, ExportFormat::kText)) << c.ms;
    }
}

// The title field of one chapter as each format writes it.
std::string TitleField(const std::wstring &title, ExportFormat format) {
    // The only chapter in the file, so the last end marker found below belongs to this title.
    const std::string file = Export({Chapter(0, 0, title)}, format);
    std::string begin, end;
    switch (format) {
    case ExportFormat::kOgm:
        // The time line reads "CHAPTER01=", without "NAME", so the first match is the one in front
        // of the title.
        begin = "NAME=";
        end = "\r\n";
        break;
    case ExportFormat::kFfMetadata:
        begin = "title=";
        end = "\n";
        break;
    case ExportFormat::kMatroska:
        begin = "<ChapterString>";
        end = "</ChapterString>";
        break;
    case ExportFormat::kText:
        // The first tab divides the time from the title. A tab inside a title is written as a
        // space in this format.
        begin = "\t";
        end = "\r\n";
        break;
    }
    const size_t from = file.find(begin);
    // Returns the whole file in a message instead of a title, so the caller's EXPECT_EQ fails and
    // prints what was exported.
    if (from == std::string::npos) return "(no title field in: " + file + ")";
    const size_t start = from + begin.size();
    // Searches from the back because a title can contain the end marker: ffmetadata writes a line
    // feed in a title as a backslash and a real line feed, and a forward search would stop there.
    const size_t stop = file.rfind(end);
    // A marker in front of the title is not its end; in ogm it could be the CR LF after the time
    // line. When stop equals start the title is empty, which is valid.
    return stop == std::string::npos || stop < start ? "(no end in: " + file + ")"
                                                     : file.substr(start, stop - start);
}

TEST(ChapterExportTest, TitlesEscapedAsEachFormatNeeds) {
    const struct {
        std::wstring title;
        std::string ogm, ffmetadata, matroska, text;
    } cases[] = {
        {L"", "", "", "", ""},
        {L"本編 Aパート", u8"本編 Aパート", u8"本編 Aパート", u8"本編 Aパート", u8"本編 Aパート"},
        // U+1F600 and U+20BB7, outside the Basic Multilingual Plane.
        {L"\xD83D\xDE00\xD842\xDFB7", "\xF0\x9F\x98\x80\xF0\xA0\xAE\xB7",
         "\xF0\x9F\x98\x80\xF0\xA0\xAE\xB7", "\xF0\x9F\x98\x80\xF0\xA0\xAE\xB7",
         "\xF0\x9F\x98\x80\xF0\xA0\xAE\xB7"},
        {L"a=b;c#d\\e", "a=b;c#d\\e", "a\\=b\\;c\\#d\\\\e", "a=b;c#d\\e", "a=b;c#d\\e"},
        {L"<&>\"'", "<&>\"'", "<&>\"'", "&lt;&amp;&gt;\"'", "<&>\"'"},
        {L"a\tb", "a\tb", "a\tb", "a&#9;b", "a b"},
        {L"a\r\nb", "a  b", "a\\\r\\\nb", "a&#13;&#10;b", "a  b"},
        {std::wstring(L"a\0b\x01\x1F\x7F", 6), "a b   ", "a b   ", "a b   ", "a b   "},
        // A surrogate without its partner cannot be UTF-8.
        {L"\xD800x\xDC00", "\xEF\xBF\xBDx\xEF\xBF\xBD", "\xEF\xBF\xBDx\xEF\xBF\xBD",
         "\xEF\xBF\xBDx\xEF\xBF\xBD", "\xEF\xBF\xBDx\xEF\xBF\xBD"},
        // Not characters in XML; plain text keeps them.
        {L"\xFFFE\xFFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBE\xEF\xBF\xBF",
         "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBE\xEF\xBF\xBF"},
        {L"  both ends  ", "  both ends  ", "  both ends  ", "  both ends  ", "  both ends  "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(chapter_test::Describe(c.title));
        EXPECT_EQ(c.ogm, TitleField(c.title, ExportFormat::kOgm));
        EXPECT_EQ(c.ffmetadata, TitleField(c.title, ExportFormat::kFfMetadata));
        EXPECT_EQ(c.matroska, TitleField(c.title, ExportFormat::kMatroska));
        EXPECT_EQ(c.text, TitleField(c.title, ExportFormat::kText));
    }
}

// The title grows from 1,022 units to 2,044 bytes in UTF-8, so room counted in units would not
// hold it.
TEST(ChapterExportTest, LongestTitleComesThroughWhole) {
    // 1,022 units, as long as a chapter file gives back: 511 pairs of
    // surrogates, 511 characters of four bytes.
    std::wstring title;
    std::string utf8;
    for (int i = 0; i < 511; ++i) {
        title += L"\xD83D\xDE00";
        utf8 += "\xF0\x9F\x98\x80";
    }
    // Holds only where wchar_t has 16 bits and the literal above adds two units a round.
    ASSERT_EQ(1022u, title.size());
    for (const ExportFormat format : kAllFormats)
        EXPECT_EQ(utf8, TitleField(title, format)) << NameOf(format);
}

// Numbers start at 1 and the chapter with index i stands at i seconds, so CHAPTER09 is at 8
// seconds and CHAPTER100 at 99 seconds, 00:01:39.000. Two digits are the least width, not the
// greatest.
TEST(ChapterExportTest, ChapterNumbersWidenPastNinetyNine) {
    std::vector<CChapterInfo> chapters;
    for (DWORD i = 0; i < 100; ++i) chapters.push_back(Chapter(i, i * 1000, L"c"));
    const std::string file = Export(chapters, ExportFormat::kOgm);
    // The leading CR LF ties the match to the start of a line.
    EXPECT_NE(std::string::npos, file.find("\r\nCHAPTER09=00:00:08.000\r\nCHAPTER09NAME=c\r\n"));
    EXPECT_NE(std::string::npos, file.find("\r\nCHAPTER99=00:01:38.000\r\nCHAPTER99NAME=c\r\n"));
    EXPECT_NE(std::string::npos, file.find("\r\nCHAPTER100=00:01:39.000\r\nCHAPTER100NAME=c\r\n"));
}

TEST(ChapterExportTest, TextFormIsTheClipboardText) {
    CChapterData data;
    for (const CChapterInfo &chapter : kSmallList) data.Add(chapter);
    // Added last but at time 0, so it must come out first. Its tab has to become a space, or the
    // line would have three fields.
    data.Add(Chapter(0, 0, L"\xD83D\xDE00 \x65E5\tx"));
    EXPECT_EQ(
        L"00:00:00.000\t\xD83D\xDE00 \x65E5 "
        L"x\r\n00:00:01.500\ta\r\n00:01:05.000\tb\r\n00:01:05.000\tc\r\n",
        ChapterText(data));
    EXPECT_EQ(Utf8(kBom) + EncodeUtf8(ChapterText(data)),
              ExportChapters(data, ExportFormat::kText));
}

// Names match in upper or lower case but only as a whole: "ogm " with a trailing blank is unknown.
TEST(ChapterExportTest, FormatNames) {
    const struct {
        const wchar_t *name;
        bool known;
        ExportFormat format;
    } cases[] = {
        {L"ogm", true, ExportFormat::kOgm},
        {L"ffmetadata", true, ExportFormat::kFfMetadata},
        {L"matroska", true, ExportFormat::kMatroska},
        {L"text", true, ExportFormat::kText},
        {L"OGM", true, ExportFormat::kOgm},
        {L"FFMetadata", true, ExportFormat::kFfMetadata},
        {L"Matroska", true, ExportFormat::kMatroska},
        {L"TEXT", true, ExportFormat::kText},
        {L"xml", false, ExportFormat::kText},
        {L"", false, ExportFormat::kText},
        {L"ogm ", false, ExportFormat::kText},
    };
    for (const auto &c : cases) {
        // Set again for each case, so that the format parsed in the case before cannot pass for
        // this one. For an unknown name kText, the value passed in, is expected afterwards.
        ExportFormat format = ExportFormat::kText;
        EXPECT_EQ(c.known, ParseExportFormat(c.name, format)) << chapter_test::Describe(c.name);
        EXPECT_EQ(c.format, format) << chapter_test::Describe(c.name);
    }
}

// Gives each test its own folder and a CChapterData filled from kSmallList.
class ChapterExportFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Folder = MakeTempFolder(L"export");
        // A fatal failure here makes gtest skip the test body, so no test builds its paths from an
        // empty folder name.
        ASSERT_FALSE(m_Folder.empty());
        for (const CChapterInfo &chapter : kSmallList) m_Data.Add(chapter);
    }
    void TearDown() override { RemoveTree(m_Folder); }

    std::wstring m_Folder;
    CChapterData m_Data;
};

TEST_F(ChapterExportFileTest, WritesTheExportOverAnOlderFile) {
    const std::wstring path = m_Folder + L"\\\x7AE0.xml";
    // Much longer than the new export, so old bytes left behind the new ones would show in the
    // comparison.
    ASSERT_TRUE(WriteBytes(path, std::string(100000, 'x')));
    CFileWriter writer;
    ASSERT_TRUE(ExportChapterFile(m_Data, ExportFormat::kMatroska, path, writer));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, bytes));
    EXPECT_EQ(ExportChapters(m_Data, ExportFormat::kMatroska), bytes);
    // The temporary file must not outlive a successful save.
    EXPECT_FALSE(FileExists(path + L".tmp"));
}

// Goes through four failures in turn: a full disk, a folder in the target's place, a missing
// folder and an empty path. "old.txt" is compared again at the very end, after all of them.
TEST_F(ChapterExportFileTest, FailedWriteKeepsTheOldFileAndSaysWhy) {
    const std::wstring path = m_Folder + L"\\old.txt";
    const std::string old = "old contents";
    ASSERT_TRUE(WriteBytes(path, old));
    std::string now;

    CDiskFullWriter full;
    DWORD error = 0;
    EXPECT_FALSE(ExportChapterFile(m_Data, ExportFormat::kOgm, path, full, &error));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), error);
    ASSERT_TRUE(ReadBytes(path, now));
    EXPECT_EQ(old, now) << "disk full";
    EXPECT_FALSE(FileExists(path + L".tmp"));

    // The output's name is a folder's.
    CFileWriter writer;
    const std::wstring folder = m_Folder + L"\\folder.txt";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    // Cleared so that the ERROR_DISK_FULL of the case before cannot satisfy the check for a
    // nonzero code.
    error = 0;
    EXPECT_FALSE(ExportChapterFile(m_Data, ExportFormat::kOgm, folder, writer, &error));
    // Any error code will do here; the test does not tie itself to a particular one.
    EXPECT_NE(0u, error);
    EXPECT_TRUE(::GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(FileExists(folder + L".tmp"));

    // A missing folder is not created.
    error = 0;
    EXPECT_FALSE(ExportChapterFile(m_Data, ExportFormat::kOgm, m_Folder + L"\\missing\\a.txt",
                                   writer, &error));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), error);
    EXPECT_FALSE(FileExists(m_Folder + L"\\missing"));

    EXPECT_FALSE(ExportChapterFile(m_Data, ExportFormat::kOgm, L"", writer, &error));
    ASSERT_TRUE(ReadBytes(path, now));
    EXPECT_EQ(old, now);
}

}  // namespace
