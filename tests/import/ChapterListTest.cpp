// The chapter list readers: each format's forms as tables, the encodings, the
// detection from content, the round trip through the exporter, and hostile
// input, which must end in a problem and leave the caller's list alone.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chapter/ChapterExport.h"
#include "chapter/ChapterFile.h"
#include "import/ChapterList.h"
#include "support/Chapters.h"
#include "support/TestFiles.h"

using testing_support::CTempFolder;
using testing_support::Encode;
using testing_support::Encoding;
using testing_support::WriteBytes;
using testing_support::WriteBytesGrownTo;

// Stands outside the unnamed namespace because std::vector's comparison, which the List checks
// rest on, finds it by argument-dependent lookup in the namespace of CListedChapter. Inside the
// unnamed namespace that lookup would pass it by.
bool operator==(const CListedChapter &a, const CListedChapter &b) {
    return a.m_Time == b.m_Time && a.m_Title == b.m_Title;
}

// gtest finds this by the same lookup when a List comparison fails. The title goes out as UTF-8,
// so a Japanese title stays legible in the log instead of appearing as a dump of the object's
// bytes.
void PrintTo(const CListedChapter &chapter, std::ostream *os) {
    *os << "{" << chapter.m_Time << ", \"" << EncodeUtf8(chapter.m_Title) << "\"}";
}

namespace {

// Compared as a whole, so a difference in count or order fails a test just as a wrong time or
// title does.
typedef std::vector<CListedChapter> List;

// Leaves the choice of format to the parser, which must then find it from the bytes.
const ChapterListFormat kAuto = ChapterListFormat::kAuto;
const ChapterListFormat kOgm = ChapterListFormat::kOgm;
const ChapterListFormat kFf = ChapterListFormat::kFfMetadata;
const ChapterListFormat kMkv = ChapterListFormat::kMatroska;
const ChapterListFormat kText = ChapterListFormat::kText;

// Each export format beside the reader's name for it.
struct CFormatPair {
    // Given to ExportChapters, while the reader's value beside it is given to the parser to force
    // that same format.
    ExportFormat exported;
    ChapterListFormat read;
    const char *label;
};
// The round trip, title cut, count limit and empty export tests loop over this table, so a new
// format is covered by them once it has a row here.
const CFormatPair kFormats[] = {{ExportFormat::kOgm, kOgm, "ogm"},
                                {ExportFormat::kFfMetadata, kFf, "ffmetadata"},
                                {ExportFormat::kMatroska, kMkv, "matroska"},
                                {ExportFormat::kText, kText, "text"}};

// What is in the caller's list before a parse, to show that a failure
// leaves it alone.
const List kBefore = {{7, L"before"}};

// Outcome of one parse, carried as a value so that the checks can look at the result, the list and
// the problem together.
struct CParsed {
    bool m_Ok;
    // Starts as kBefore. A success must replace that content and a failure must keep it.
    List m_Chapters;
    CProblem m_Problem;
};

// Seeds the list with kBefore before the call. ExpectRefused then proves that a failure did not
// touch the list, and ExpectParsed proves that a success replaced the old entry rather than adding
// to it.
CParsed Parse(const std::string &bytes, ChapterListFormat format = kAuto) {
    CParsed parsed{false, kBefore, CProblem()};
    parsed.m_Ok = ParseChapterList(bytes, format, parsed.m_Chapters, parsed.m_Problem);
    return parsed;
}

// The way in through a file on disk, with the format left to detection. The tests use it where the
// file's name, size or absence matters, since Parse starts from bytes already in memory.
CParsed Read(const std::wstring &path) {
    CParsed parsed{false, kBefore, CProblem()};
    parsed.m_Ok = ReadChapterList(path, kAuto, parsed.m_Chapters, parsed.m_Problem);
    return parsed;
}

std::string Utf8(const std::wstring &text) { return EncodeUtf8(text); }

// A line or column that is given, whichever it is.
const DWORD kSomewhere = 0xFFFFFFFFu;

// The problem a refusal should give: its code (kNone: any) and where.
struct CWant {
    ProblemCode m_Code;
    // Zero demands that the problem name no line, kSomewhere that it name one of whatever value,
    // and another number that it match exactly. The column follows the same rule.
    DWORD m_Line;
    DWORD m_Column;
};
// For problems of the list as a whole, such as having no chapters. The zeros are checked too, so a
// stray line or column in the answer fails the test.
CWant Only(ProblemCode code) { return CWant{code, 0, 0}; }
// For the formats read line by line. Lines count from 1, and the zero asserts that no column is
// reported.
CWant At(ProblemCode code, DWORD line) { return CWant{code, line, 0}; }
// XML problems must carry a column as well, but its value is left open. The line is left open too
// unless a case gives it.
CWant AtXml(ProblemCode code, DWORD line = kSomewhere) { return CWant{code, line, kSomewhere}; }
// The kNone code makes ExpectRefused return before it looks at the place, so a problem without a
// line or column also passes.
const CWant kAnyProblem = {ProblemCode::kNone, kSomewhere, kSomewhere};

// Keeps the sentinel out of the equality check: with kSomewhere wanted, a reported 12 passes and 0
// fails, while with 5 wanted just 5 passes.
void ExpectPlace(DWORD want, DWORD got, const char *what, const std::string &label) {
    if (want == kSomewhere)
        EXPECT_NE(0u, got) << label << ": " << what;
    else
        EXPECT_EQ(want, got) << label << ": " << what;
}

// Gives for example "code 4 at 2:0", so that a failure shows the whole problem even when just one
// part of it was wrong.
std::string Describe(const CProblem &problem) {
    return "code " + std::to_string(static_cast<int>(problem.m_Code)) + " at " +
           std::to_string(problem.m_Line) + ":" + std::to_string(problem.m_Column);
}

// A refusal: false, the list as it was, and the problem wanted.
void ExpectRefused(const CParsed &parsed, const CWant &want, const std::string &label) {
    EXPECT_FALSE(parsed.m_Ok) << label;
    EXPECT_EQ(kBefore, parsed.m_Chapters) << label;
    // Stands before the early return, so even a case that accepts whatever code comes still
    // demands that the refusal give a reason.
    EXPECT_NE(ProblemCode::kNone, parsed.m_Problem.m_Code) << label;
    if (want.m_Code == ProblemCode::kNone) return;
    EXPECT_EQ(want.m_Code, parsed.m_Problem.m_Code) << label << ": " << Describe(parsed.m_Problem);
    ExpectPlace(want.m_Line, parsed.m_Problem.m_Line, "line", label);
    ExpectPlace(want.m_Column, parsed.m_Problem.m_Column, "column", label);
}

// On a failure the message shows the problem the parser gave, which tells why a list expected to
// pass was refused.
void ExpectParsed(const CParsed &parsed, const List &want, const std::string &label) {
    EXPECT_TRUE(parsed.m_Ok) << label << ": " << Describe(parsed.m_Problem);
    EXPECT_EQ(want, parsed.m_Chapters) << label;
}

// One text that must parse, held as wide characters so that Japanese can be written directly.
// RunForms turns it into UTF-8 without a byte-order mark.
struct CFormCase {
    const char *m_Label;
    std::wstring m_Text;
    List m_Want;
};

// Each case parsed as chosen and as found from its content.
void RunForms(ChapterListFormat format, const std::vector<CFormCase> &cases) {
    // Running both ways separates two kinds of failure: if the plain label fails the reader is
    // wrong, and if just the "(auto)" label fails the detection took the text for something else.
    for (const CFormCase &c : cases) {
        ExpectParsed(Parse(Utf8(c.m_Text), format), c.m_Want, c.m_Label);
        ExpectParsed(Parse(Utf8(c.m_Text), kAuto), c.m_Want, std::string(c.m_Label) + " (auto)");
    }
}

// Refusals are run with the format forced, since a broken list may not show which format it was
// meant to be.
struct CRefusalCase {
    const char *m_Label;
    std::wstring m_Text;
    CWant m_Want;
};

// Takes the text by value and edits that copy. The search resumes after the inserted end, because
// CR LF itself contains an LF: in "a\nb" the LF at 1 becomes CR LF and the search goes on from 3.
// Resuming at 1 would find the same LF again without end.
std::wstring WithLineEnds(std::wstring text, const std::wstring &end) {
    for (size_t at = text.find(L'\n'); at != text.npos; at = text.find(L'\n', at + end.size()))
        text.replace(at, 1, end);
    return text;
}

// Each case as written and, where its lines end in LF alone, with them
// ending in CR LF and in CR: a user counts the lines of a list the same
// whatever ends them.
void RunRefusals(ChapterListFormat format, const std::vector<CRefusalCase> &cases) {
    for (const CRefusalCase &c : cases) {
        ExpectRefused(Parse(Utf8(c.m_Text), format), c.m_Want, c.m_Label);
        // A text that already has a CR is not converted. Its CR LF would become CR CR LF, which
        // counts as two line ends and would move the wanted line number.
        if (c.m_Text.find(L'\r') != c.m_Text.npos) continue;
        // A std::string is needed here, since two character pointers cannot be joined with +.
        const std::string label = c.m_Label;
        ExpectRefused(Parse(Utf8(WithLineEnds(c.m_Text, L"\r\n")), format), c.m_Want,
                      label + " (CR LF)");
        ExpectRefused(Parse(Utf8(WithLineEnds(c.m_Text, L"\r")), format), c.m_Want,
                      label + " (CR)");
    }
}

const ProblemCode kBadTime = ProblemCode::kBadTime;
const ProblemCode kLateTime = ProblemCode::kTimeTooLate;
// A list that is readable but holds no chapter to give. It has no single line at fault, so the
// place must be zero.
const CWant kEmpty = Only(ProblemCode::kNoChapters);
const CWant kNotAList = Only(ProblemCode::kNotAList);

// Names match without regard to case, as "OGM" shows. The name "auto" is refused like an unknown
// one: detection is what a caller gets by naming no format, not a format to ask for.
TEST(ChapterListTest, FormatNames) {
    const struct {
        const wchar_t *name;
        bool ok;
        ChapterListFormat format;
    } cases[] = {
        {L"ogm", true, kOgm},   {L"ffmetadata", true, kFf}, {L"matroska", true, kMkv},
        {L"text", true, kText}, {L"OGM", true, kOgm},       {L"auto", false, kAuto},
        {L"", false, kAuto},    {L"xml", false, kAuto},
    };
    for (const auto &c : cases) {
        // Set afresh for each name, so that the value from an accepted name cannot carry over and
        // hide a wrong result on a refused one.
        ChapterListFormat format = kAuto;
        EXPECT_EQ(c.ok, ParseChapterListFormat(c.name, format)) << Utf8(c.name);
        EXPECT_EQ(c.format, format) << Utf8(c.name);
    }
}

// Chapters come out in the order of the text, sorted neither by number nor by time: CHAPTER02 at
// 2000 stays ahead of CHAPTER01 at 1000. A time and a name belong together when their numbers are
// equal in value, so CHAPTER1 takes the title from CHAPTER0001NAME.
TEST(ChapterListTest, OgmForms) {
    // Times are milliseconds in 32 bits. 01:02:03.456 is 3600000 + 120000 + 3456 = 3723456, and
    // 1193:02:47.295 is 4294967295, the largest value that fits. A fraction is read by place and
    // cut, not rounded: ".5" is 500 and ".123456789" is 123.
    RunForms(
        kOgm,
        {
            {"main form, CR LF",
             L"CHAPTER01=00:00:01.500\r\nCHAPTER01NAME=一\r\nCHAPTER02=01:02:03.456\r\n"
             L"CHAPTER02NAME=二\r\n",
             {{1500, L"一"}, {3723456, L"二"}}},
            {"LF and lone CR line ends",
             L"CHAPTER01=00:00:01.000\nCHAPTER01NAME=a\rCHAPTER02=00:00:02.000\rCHAPTER02NAME=b",
             {{1000, L"a"}, {2000, L"b"}}},
            {"names before their times, numbers out of line order",
             L"CHAPTER02NAME=b\nCHAPTER01NAME=a\nCHAPTER02=00:00:02.000\nCHAPTER01=00:00:01.000\n",
             {{2000, L"b"}, {1000, L"a"}}},
            {"a missing name is an empty title",
             L"CHAPTER01=00:00:01.000\nCHAPTER02=00:00:02.000\nCHAPTER02NAME=b\n",
             {{1000, L""}, {2000, L"b"}}},
            {"numbers of any length pair by value",
             L"CHAPTER1=00:00:01.000\nCHAPTER0001NAME=a\nCHAPTER123456789012=00:00:02.000\n"
             L"CHAPTER123456789012NAME=b\n",
             {{1000, L"a"}, {2000, L"b"}}},
            {"fractions of 1 and 9 digits and none, hours of 1, 3 and 4 digits",
             L"CHAPTER01=0:00:01.5\nCHAPTER02=00:00:01.123456789\nCHAPTER03=00:00:02\n"
             L"CHAPTER04=100:00:00.000\nCHAPTER05=1193:02:47.295\nCHAPTER06=0:1:2.003\n",
             {{1500, L""},
              {1123, L""},
              {2000, L""},
              {360000000, L""},
              {4294967295u, L""},
              {62003, L""}}},
            {"blanks: before a key and around a time dropped, inside and after a name kept",
             L"  CHAPTER01= 00:00:01.000 \n\tCHAPTER01NAME= a b \n\n   \n",
             {{1000, L" a b "}}},
            {"'=' and tabs inside a name",
             L"CHAPTER01=00:00:01.000\nCHAPTER01NAME=a=b\tc\n",
             {{1000, L"a=b\tc"}}},
        });
}

TEST(ChapterListTest, OgmRefusals) {
    RunRefusals(
        kOgm,
        {
            {"keyword in small letters (mkvmerge refuses it too)",
             L"CHAPTER01=00:00:01.000\nchapter02=00:00:02.000\n", At(ProblemCode::kOgmBadLine, 2)},
            {"minutes of 60", L"CHAPTER01=00:60:00.000\n", At(kBadTime, 1)},
            {"fraction of 10 digits", L"CHAPTER01NAME=a\nCHAPTER01=00:00:00.1234567890\n",
             At(kBadTime, 2)},
            {"no seconds", L"CHAPTER01=00:01\n", At(kBadTime, 1)},
            {"one past the largest time", L"\n\nCHAPTER01=1193:02:47.296\n", At(kLateTime, 3)},
            {"hours of 30 digits", L"CHAPTER01=999999999999999999999999999999:00:00\n",
             At(kLateTime, 1)},
            {"one number's time twice", L"CHAPTER01=00:00:01.000\nCHAPTER1=00:00:02.000\n",
             At(ProblemCode::kOgmDuplicateTime, 2)},
            {"one number's name twice",
             L"CHAPTER01=00:00:01.000\nCHAPTER01NAME=a\nCHAPTER01NAME=b\n",
             At(ProblemCode::kOgmDuplicateName, 3)},
            {"a name without a time", L"CHAPTER01=00:00:01.000\nCHAPTER05NAME=e\nCHAPTER03NAME=c\n",
             At(ProblemCode::kOgmNameWithoutTime, 2)},
            {"a line of something else", L"CHAPTER01=00:00:01.000\nTITLE=x\n",
             At(ProblemCode::kOgmBadLine, 2)},
            {"nothing but blank lines", L"\r\n \r\n", kEmpty},
            {"line ends of every kind in one list, CR CR LF being two",
             L"CHAPTER01=00:00:01.000\r\nCHAPTER01NAME=a\nCHAPTER02=00:00:02.000\r\r\n"
             L"TITLE=x\n",
             At(ProblemCode::kOgmBadLine, 5)},
        });
}

// START cannot be turned into milliseconds when it is read, because TIMEBASE may follow it in the
// section. Another section ends the chapter: the START=9 under the second [STREAM] must not
// replace the 7. Keys match without regard to case, as TITLE shows.
TEST(ChapterListTest, FfMetadataForms) {
    // The time is START x timebase x 1000, cut to a whole number. 135000 at 1/90000 gives 1500, 3
    // at 1001/30000 gives 100.1 and so 100, and 8589934591 at 1/2000 gives 4294967295.5, which
    // still fits once cut. An escaped CR followed by an escaped LF becomes one space, not two.
    RunForms(kFf,
             {
                 {"the exporter's form",
                  L";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=65000\ntitle=a\n"
                  L"[CHAPTER]\nTIMEBASE=1/1000\nSTART=65000\nEND=65001\ntitle=b\n",
                  {{1500, L"a"}, {65000, L"b"}}},
                 {"no TIMEBASE: nanoseconds, cut to milliseconds",
                  L";FFMETADATA1\n[CHAPTER]\nSTART=1999999999\nEND=3000000000\ntitle=a\n",
                  {{1999, L"a"}}},
                 {"other timebases, TIMEBASE after START",
                  L";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/90000\nSTART=135000\ntitle=a\n"
                  L"[CHAPTER]\nSTART=3\nTIMEBASE=1001/30000\ntitle=b\n"
                  L"[CHAPTER]\nTIMEBASE=1/2000\nSTART=8589934591\n",
                  {{1500, L"a"}, {100, L"b"}, {4294967295u, L""}}},
                 {"escapes undone, an escaped line break kept (then one space)",
                  L";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\n"
                  L"title=\\=\\;\\#\\\\ x\\\nline\\\r\\\nthree\\q\n",
                  {{0, L"=;#\\ x line threeq"}}},
                 {"comments, blank lines, global tags and other sections ignored",
                  L";FFMETADATA1\ntitle=global\nartist=x\n\n[STREAM]\ntitle=stream\n"
                  L"[CHAPTER]\n;START=5\n#START=6\nTIMEBASE=1/1000\nSTART=7\nEND=8\nTITLE=seven\n"
                  L"[STREAM]\ntitle=other\nSTART=9\n",
                  {{7, L"seven"}}},
                 {"CR LF line ends, an '=' in the title",
                  L";FFMETADATA1\r\n[CHAPTER]\r\nTIMEBASE=1/1000\r\nSTART=10\r\ntitle=a=b\r\n",
                  {{10, L"a=b"}}},
                 {"blank lines before the header",
                  L"\n\n;FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=10\ntitle=t\n",
                  {{10, L"t"}}},
             });
}

TEST(ChapterListTest, FfMetadataRefusals) {
    // A START that does not fit 64 bits is a bad time, while one that fits but gives too large a
    // result is too late. 9223372036854775807 at 2147483647/1 tests the step between: the product
    // is far beyond 64 bits and must not wrap into a value that looks valid.
    RunRefusals(
        kFf,
        {
            {"no header", L"[CHAPTER]\nSTART=0\n", At(ProblemCode::kFfMetadataNoHeader, 1)},
            {"a chapter without START",
             L";FFMETADATA1\n[CHAPTER]\nSTART=0\n[CHAPTER]\nTIMEBASE=1/1000\ntitle=x\n",
             At(ProblemCode::kFfMetadataNoStart, 4)},
            {"START not a number", L";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=-5\n",
             At(kBadTime, 4)},
            {"START beyond 64 bits", L";FFMETADATA1\n[CHAPTER]\nSTART=99999999999999999999\n",
             At(kBadTime, 3)},
            {"one millisecond past the largest time",
             L";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=4294967296\n", At(kLateTime, 4)},
            {"a large START in a large timebase",
             L";FFMETADATA1\n[CHAPTER]\nTIMEBASE=2147483647/1\nSTART=9223372036854775807\n",
             At(kLateTime, 4)},
            {"a timebase of zero", L";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/0\nSTART=0\n",
             At(ProblemCode::kFfMetadataBadTimebase, 3)},
            {"a line number counts escaped breaks",
             L";FFMETADATA1\ntitle=a\\\nb\n[CHAPTER]\nSTART=x\n", At(kBadTime, 5)},
            {"no chapter section", L";FFMETADATA1\ntitle=x\n[STREAM]\n", kEmpty},
        });
}

// The chapter XML as mkvextract writes it, with the given editions.
std::wstring Xml(const std::wstring &editions) {
    return L"<?xml version=\"1.0\"?>\n<!-- comment -->\n<Chapters>\n" + editions + L"</Chapters>\n";
}

// Puts both arguments in as raw markup, so a case can pass a broken time, flags, displays or
// further atoms. The atom is on one line and ends it, unless the inner part has line breaks of its
// own.
std::wstring Atom(const std::wstring &time, const std::wstring &inner) {
    return L"<ChapterAtom><ChapterUID>1</ChapterUID><ChapterTimeStart>" + time +
           L"</ChapterTimeStart>" + inner + L"</ChapterAtom>\n";
}

// The title is not escaped, which lets cases pass entities, CDATA or line breaks as the XML would
// hold them. The language part may be empty or hold several elements.
std::wstring Display(const std::wstring &title, const std::wstring &language) {
    return L"<ChapterDisplay><ChapterString>" + title + L"</ChapterString>" + language +
           L"</ChapterDisplay>";
}

std::wstring Lang(const std::wstring &code) {
    return L"<ChapterLanguage>" + code + L"</ChapterLanguage>";
}

// An atom comes before the atoms nested in it, and times are not sorted: 11000 is followed by 5000
// in the nested case. A hidden flag may stand after the children it hides, so an atom's chapters
// cannot be final until its end tag has been read.
TEST(ChapterListTest, MatroskaForms) {
    // A display counts as Japanese when one of its languages is "jpn" or "ja", even after an
    // "und"; without such a display the first is taken, and an atom with no display gets an empty
    // title. In titles CR LF, LF and CR each become one space, while a title of two blanks stays
    // as it is.
    RunForms(
        kMkv,
        {
            {"the first edition when none is the default",
             Xml(L"<EditionEntry>" + Atom(L"00:00:01.000000000", Display(L"a", Lang(L"eng"))) +
                 L"</EditionEntry><EditionEntry><EditionFlagDefault>0</EditionFlagDefault>" +
                 Atom(L"00:00:02.000000000", Display(L"b", L"")) + L"</EditionEntry>"),
             {{1000, L"a"}}},
            {"the default edition, wherever it stands",
             Xml(L"<EditionEntry>" + Atom(L"00:00:01.000000000", Display(L"a", L"")) +
                 L"</EditionEntry><EditionEntry><EditionFlagDefault>1</EditionFlagDefault>" +
                 Atom(L"00:00:02.000000000", Display(L"b", L"")) + L"</EditionEntry>"),
             {{2000, L"b"}}},
            {"nested atoms in document order; nanoseconds cut to milliseconds",
             Xml(L"<EditionEntry>" +
                 Atom(L"00:00:10.999999999",
                      Display(L"p", L"") + Atom(L"00:00:11.000000001", Display(L"c1", L"")) +
                          Atom(L"00:00:05",
                               Display(L"c2", L"") + Atom(L"0:00:06.5", Display(L"g", L"")))) +
                 Atom(L"01:00:00.000000000", Display(L"q", L"")) + L"</EditionEntry>"),
             {{10999, L"p"}, {11000, L"c1"}, {5000, L"c2"}, {6500, L"g"}, {3600000, L"q"}}},
            {"a hidden atom hides its children, whenever its flag comes; a disabled one "
             "only itself",
             Xml(L"<EditionEntry>" +
                 Atom(L"00:00:01.000000000", Display(L"h", L"") +
                                                 Atom(L"00:00:02.000000000", Display(L"hc", L"")) +
                                                 L"<ChapterFlagHidden>1</ChapterFlagHidden>") +
                 Atom(L"00:00:03.000000000", L"<ChapterFlagEnabled>0</ChapterFlagEnabled>" +
                                                 Display(L"d", L"") +
                                                 Atom(L"00:00:04.000000000", Display(L"dc", L""))) +
                 Atom(L"00:00:05.000000000",
                      L"<ChapterFlagHidden>0</ChapterFlagHidden>"
                      L"<ChapterFlagEnabled>1</ChapterFlagEnabled>" +
                          Display(L"v", L"")) +
                 L"</EditionEntry>"),
             {{4000, L"dc"}, {5000, L"v"}}},
            {"the first Japanese display, by either language element, else the first",
             Xml(L"<EditionEntry>" +
                 Atom(L"00:00:01.000000000", Display(L"en", Lang(L"eng")) +
                                                 Display(L"ja1", Lang(L"und") + Lang(L"jpn")) +
                                                 Display(L"ja2", Lang(L"jpn"))) +
                 Atom(L"00:00:02.000000000",
                      Display(L"en", Lang(L"eng")) +
                          Display(L"ietf", L"<ChapLanguageIETF>ja</ChapLanguageIETF>")) +
                 Atom(L"00:00:03.000000000",
                      Display(L"first", Lang(L"eng")) + Display(L"second", Lang(L"fre"))) +
                 Atom(L"00:00:04.000000000", L"") + L"</EditionEntry>"),
             {{1000, L"ja1"}, {2000, L"ietf"}, {3000, L"first"}, {4000, L""}}},
            {"entities, character references, CDATA, line breaks, an empty string",
             Xml(L"<EditionEntry>" +
                 Atom(L"00:00:01.000000000",
                      Display(L"&amp;&lt;&gt;&quot;&apos; \U0001F600&#12354;&#x41;", L"")) +
                 Atom(L"00:00:02.000000000", Display(L"<![CDATA[<a&b>]]>", L"")) +
                 Atom(L"00:00:03.000000000", Display(L"a\r\nb\nc\rd", L"")) +
                 Atom(L"00:00:04.000000000", L"<ChapterDisplay><ChapterString/></ChapterDisplay>") +
                 Atom(L"00:00:05.000000000", Display(L"  ", L"")) + L"</EditionEntry>"),
             {{1000, L"&<>\"' \U0001F600\u3042A"},
              {2000, L"<a&b>"},
              {3000, L"a b c d"},
              {4000, L""},
              {5000, L"  "}}},
            {"elements it does not know, and a namespace, left alone",
             L"<Chapters xmlns:x=\"urn:x\"><x:Other><EditionEntry/></x:Other><EditionEntry>"
             L"<EditionUID>5</EditionUID><x:Tag>1</x:Tag>" +
                 Atom(L"00:00:07.000000000",
                      L"<ChapterSegmentUID>1</ChapterSegmentUID>" + Display(L"s", L"")) +
                 L"</EditionEntry></Chapters>",
             {{7000, L"s"}}},
        });
}

// The document must be read to its end before a list is accepted: good chapters followed by stray
// text, or by a cut in the middle of a time, are refused as a whole. A well-formed document with
// another root is not malformed but no chapter list, so it carries no place.
TEST(ChapterListTest, MatroskaRefusals) {
    RunRefusals(
        kMkv,
        {
            {"an element left open", L"<Chapters>\n<EditionEntry>\n</Chapters>\n",
             AtXml(ProblemCode::kXmlMalformed, 3)},
            {"text after the root",
             Xml(L"<EditionEntry>" + Atom(L"00:00:01.000000000", L"") + L"</EditionEntry>") +
                 L"junk",
             AtXml(ProblemCode::kXmlMalformed)},
            {"input that ends inside text (Wine's reader would give text nodes forever)",
             L"<Chapters>\n<EditionEntry>" + Atom(L"00:00:01.000000000", L"") +
                 L"<ChapterAtom><ChapterTimeStart>00:00",
             AtXml(ProblemCode::kXmlMalformed)},
            {"input that ends inside an element", L"<Chapters>\n<EditionEntry>\n",
             AtXml(ProblemCode::kXmlMalformed)},
            {"a NUL character after the byte-order mark (Wine's reader would stop the process)",
             L"\uFEFF" + std::wstring(1, L'\0') + L"<Chapters/>",
             AtXml(ProblemCode::kXmlMalformed, 1)},
            {"a NUL character in the text",
             L"<Chapters>\n<EditionEntry>" + std::wstring(1, L'\0') + L"</EditionEntry></Chapters>",
             AtXml(ProblemCode::kXmlMalformed, 2)},
            {"another root", L"<Tags><Chapters/></Tags>", kNotAList},
            {"a time that does not parse",
             Xml(L"<EditionEntry>\n" + Atom(L"00:00:01,000", L"") + L"</EditionEntry>"),
             AtXml(kBadTime, 5)},
            {"a time past the largest",
             Xml(L"<EditionEntry>\n" + Atom(L"1193:02:47.296000000", L"") + L"</EditionEntry>"),
             AtXml(kLateTime, 5)},
            {"an atom without a time",
             Xml(L"<EditionEntry>\n<ChapterAtom><ChapterUID>1</ChapterUID></ChapterAtom>"
                 L"</EditionEntry>"),
             AtXml(ProblemCode::kXmlNoTimeStart, 5)},
            {"no edition", Xml(L""), kEmpty},
            {"nothing visible",
             Xml(L"<EditionEntry>" +
                 Atom(L"00:00:01.000000000", L"<ChapterFlagHidden>1</ChapterFlagHidden>") +
                 L"</EditionEntry>"),
             kEmpty},
        });
}

// A DTD is never processed: the list is refused at the declaration, so no
// entity is expanded and no external one is read.
TEST(ChapterListTest, MatroskaWithADtdIsRefused) {
    // The file exists and can be read, so the external cases cannot be refused merely because
    // opening their target failed.
    CTempFolder folder(L"ChapterList");
    ASSERT_FALSE(folder.Path().empty());
    const std::wstring secretPath = folder / L"secret.txt";
    ASSERT_TRUE(WriteBytes(secretPath, "SECRET-TEXT"));
    std::wstring laughs = L"<!ENTITY lol \"lol\">";
    // Each level names the one before it ten times, so lol9 stands for 10^9 copies of "lol", about
    // 3 GB of text. A reader that expanded it would hang or run out of memory rather than fail a
    // check.
    for (int i = 1; i <= 9; ++i) {
        // The innermost entity has no number, so level 1 refers to "lol" and level 2 to "lol1".
        const std::wstring prev = i == 1 ? L"lol" : L"lol" + std::to_wstring(i - 1);
        laughs += L"<!ENTITY lol" + std::to_wstring(i) + L" \"";
        for (int j = 0; j < 10; ++j) laughs += L"&" + prev + L";";
        laughs += L"\">";
    }
    // Its title is the entity e, which the first two documents declare, so that expanding it would
    // be needed to read the chapter at all.
    const std::wstring chapter =
        L"<EditionEntry>" +
        Atom(L"00:00:01.000000000",
             L"<ChapterDisplay><ChapterString>&e;</ChapterString></ChapterDisplay>") +
        L"</EditionEntry>";
    const struct {
        const char *label;
        std::wstring xml;
    } cases[] = {
        {"billion laughs", L"<?xml version=\"1.0\"?>\n<!DOCTYPE Chapters [" + laughs +
                               L"<!ENTITY e \"&lol9;\">]>\n<Chapters>" + chapter + L"</Chapters>"},
        {"an external entity",
         L"<?xml version=\"1.0\"?>\n<!DOCTYPE Chapters [<!ENTITY e SYSTEM \"file:///" + secretPath +
             L"\">]>\n<Chapters>" + chapter + L"</Chapters>"},
        {"an external DTD", L"<?xml version=\"1.0\"?>\n<!DOCTYPE Chapters SYSTEM \"" + secretPath +
                                L"\">\n<Chapters>" + chapter + L"</Chapters>"},
        {"a DTD that changes nothing", L"<!DOCTYPE Chapters>\n<Chapters><EditionEntry>" +
                                           Atom(L"00:00:01.000000000", L"") +
                                           L"</EditionEntry></Chapters>"},
    };
    for (const auto &c : cases) {
        for (ChapterListFormat format : {kMkv, kAuto}) {
            const CParsed parsed = Parse(Utf8(c.xml), format);
            ExpectRefused(parsed, AtXml(ProblemCode::kXmlDtd), c.label);
        }
    }
}

// The first tab ends the time and later ones belong to the title. A line that starts with a tab
// gives the title of the time on the line before, so the time alone at 00:00:02.000 gets an empty
// title because the next line is a time instead. 100:00:00.123456789 is 360000000 + 123 ms.
TEST(ChapterListTest, TextForms) {
    RunForms(kText, {
                        {"the exporter's form",
                         L"00:00:01.500\ta\r\n00:01:05.000\t\r\n1193:02:47.295\tlast\r\n",
                         {{1500, L"a"}, {65000, L""}, {4294967295u, L"last"}}},
                        {"the time with its line feed before the tab, and a time alone",
                         L"00:00:01.500\n\ta\r\n00:00:02.000\n00:00:03.000\tc\n",
                         {{1500, L"a"}, {2000, L""}, {3000, L"c"}}},
                        {"blank lines, blanks in a title, one-digit hours, a fraction of 9 digits",
                         L"\n0:00:01.000\t  a\tb  \n\n100:00:00.123456789\tx",
                         {{1000, L"  a\tb  "}, {360000123, L"x"}}},
                    });
}

// A line that does not start with a time is a bad time, the same code as a time written wrongly,
// as this format has no other kind of line.
TEST(ChapterListTest, TextRefusals) {
    RunRefusals(kText, {
                           {"a line without a time", L"00:00:01.000\ta\nx\tb\n", At(kBadTime, 2)},
                           {"a time past the largest", L"1193:02:47.296\tx\n", At(kLateTime, 1)},
                           {"empty", L"", kEmpty},
                       });
}

// A Japanese title through each encoding that a list may come in.
TEST(ChapterListTest, Encodings) {
    // Each character of this title exists in Shift_JIS too, which the last encoding in the table
    // needs; an emoji here would be lost before the parser saw it.
    const std::wstring title = L"第１章　ニュース～「特集」";
    const struct {
        const char *label;
        std::wstring text;
    } lists[] = {
        {"ogm", L"CHAPTER01=00:00:01.000\r\nCHAPTER01NAME=" + title + L"\r\n"},
        {"ffmetadata",
         L";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\ntitle=" + title + L"\n"},
        {"text", L"00:00:01.000\t" + title + L"\r\n"},
    };
    const struct {
        const char *label;
        Encoding encoding;
    } encodings[] = {
        {"UTF-8", testing_support::ENCODING_UTF8},
        {"UTF-8 with BOM", testing_support::ENCODING_UTF8_BOM},
        {"UTF-16 LE", testing_support::ENCODING_UTF16LE_BOM},
        {"UTF-16 BE", testing_support::ENCODING_UTF16BE_BOM},
        {"Shift_JIS", testing_support::ENCODING_SHIFT_JIS},
    };
    for (const auto &list : lists) {
        for (const auto &encoding : encodings) {
            const std::string label = std::string(list.label) + " in " + encoding.label;
            // The format is left to detection, so the bytes must be decoded before they can be
            // recognised: in UTF-16 even "CHAPTER" is not the bytes it is in UTF-8.
            ExpectParsed(Parse(Encode(list.text, encoding.encoding)), {{1000, title}}, label);
        }
    }
    // XML says its own encoding.
    const std::wstring xml = L"<Chapters><EditionEntry>" +
                             Atom(L"00:00:01.000000000", Display(title, L"")) +
                             L"</EditionEntry></Chapters>";
    for (const auto &encoding : encodings) {
        // The XML has no declaration naming an encoding, and XML without one or a byte-order mark
        // is UTF-8. Shift_JIS bytes would therefore be malformed, not a title to recover.
        if (encoding.encoding == testing_support::ENCODING_SHIFT_JIS) continue;
        ExpectParsed(Parse(Encode(xml, encoding.encoding)), {{1000, title}},
                     std::string("matroska in ") + encoding.label);
    }
}

TEST(ChapterListTest, FormatFoundFromContent) {
    CTempFolder folder(L"ChapterList");
    ASSERT_FALSE(folder.Path().empty());
    // The names speak against the content on purpose: XML in a .txt, an OGM list in a .xml and
    // ffmetadata in a .ini. A reader that trusted the extension would fail here.
    const struct {
        const wchar_t *file;
        std::wstring text;
        List want;
    } cases[] = {
        {L"chapters.txt",
         L"<?xml version=\"1.0\"?>\r\n  <Chapters><EditionEntry>" +
             Atom(L"00:00:01.000000000", Display(L"x", L"")) + L"</EditionEntry></Chapters>",
         {{1000, L"x"}}},
        {L"chapters.xml", L"CHAPTER01=00:00:02.000\nCHAPTER01NAME=o\n", {{2000, L"o"}}},
        {L"chapters.ini", L";FFMETADATA1\n[CHAPTER]\nSTART=3000000000\ntitle=f\n", {{3000, L"f"}}},
        {L"chapters", L"00:00:04.000\tt\n", {{4000, L"t"}}},
    };
    for (const auto &c : cases) {
        const std::wstring path = folder / c.file;
        ASSERT_TRUE(WriteBytes(path, Utf8(c.text)));
        ExpectParsed(Read(path), c.want, Utf8(c.file));
    }
    // Content of no format, and each format read as another.
    ExpectRefused(Parse("Hello, world\r\n"), kNotAList, "plain text");
    ExpectRefused(Parse(Utf8(L"CHAPTER01=00:00:02.000\n"), kFf),
                  At(ProblemCode::kFfMetadataNoHeader, 1), "ogm as ffmetadata");
    // With a format forced the reader must not fall back to detection, although the same text
    // parses when the choice is left open.
    ExpectRefused(Parse(Utf8(L"00:00:04.000\tt\n"), kOgm), At(ProblemCode::kOgmBadLine, 1),
                  "text as ogm");
    // Which XML error plain text causes, and where, is left to the reader, so just the refusal and
    // the untouched list are checked.
    ExpectRefused(Parse(Utf8(L"CHAPTER01=00:00:02.000\n"), kMkv), kAnyProblem, "ogm as matroska");
}

// Wine 8's XmlLite reads the character references of text as attribute
// values are normalised, each of "&#9;", "&#10;" and "&#13;" as one space,
// and keeps only the low 16 bits of a reference past the BMP; Windows' reads
// them as XML says.
bool ReaderFoldsCharacterReferences() {
    // Worked out once and kept, as the reader does not change while the process runs. The probe is
    // a chapter titled with one tab reference: a folding reader gives a space, a conforming one a
    // tab.
    static const bool folds = [] {
        CParsed parsed = Parse(
            "<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>0:00:00</ChapterTimeStart>"
            "<ChapterDisplay><ChapterString>&#9;</ChapterString></ChapterDisplay></ChapterAtom>"
            "</EditionEntry></Chapters>");
        // Testing m_Ok first matters, because after a refusal the list still holds kBefore and its
        // title would say nothing about the reader.
        return parsed.m_Ok && parsed.m_Chapters[0].m_Title == L" ";
    }();
    return folds;
}

bool RunsOnWine() {
    // Wine's ntdll exports this function and Windows' does not. GetModuleHandleW is enough because
    // ntdll is loaded in every Windows process, and it takes no reference that would need freeing.
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(ChapterListTest, MatroskaCharacterReferences) {
    const std::string xml = Utf8(Xml(
        L"<EditionEntry>" + Atom(L"00:00:01.000000000", Display(L"a&#9;b&#13;&#10;c&#10;d", L"")) +
        Atom(L"00:00:02.000000000", Display(L"&#x1F600;&#128512;", L"")) + L"</EditionEntry>"));
    const CParsed parsed = Parse(xml);
    // Both conditions are needed: the folded titles are accepted on Wine alone, so the same
    // folding on Windows fails the test instead of being passed as a known difference.
    if (RunsOnWine() && ReaderFoldsCharacterReferences()) {
        // Tab, CR and LF have become one space each, so the CR LF pair leaves two. 0x1F600, which
        // is 128512 in decimal, is left with its low 16 bits, 0xF600.
        ExpectParsed(parsed, {{1000, L"a b  c d"}, {2000, L"\xF600\xF600"}}, "Wine's reader");
    } else {
        // The tab survives, the CR LF pair becomes one space as a single line break, and both
        // references give the same surrogate pair.
        ExpectParsed(parsed, {{1000, L"a\tb c d"}, {2000, L"\U0001F600\U0001F600"}}, "XmlLite");
    }
}

// Lists as the tools wrote them (mkvtoolnix 74, ffmpeg 5.1): an OGM file
// with the two chapters below muxed with "mkvmerge -o o.mkv
// --chapter-language jpn --chapters c.txt a.wav", then read out with
// "mkvextract o.mkv chapters x.xml", "mkvextract o.mkv chapters --simple
// s.txt" and "ffmpeg -i o.mkv -f ffmetadata f.txt" (UIDs shortened).
TEST(ChapterListTest, WhatTheToolsWrite) {
    // The DOCTYPE stands inside a comment here, so a search of the text for "<!DOCTYPE" would
    // refuse good output; it must count just where the XML has a real declaration. The byte-order
    // mark before the XML declaration must be accepted as well.
    const std::string kMkvextractXml =
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n"
        "<!-- <!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\"> -->\n"
        "<Chapters>\n  <EditionEntry>\n    <EditionFlagHidden>0</EditionFlagHidden>\n"
        "    <EditionFlagDefault>0</EditionFlagDefault>\n"
        "    <EditionFlagOrdered>0</EditionFlagOrdered>\n    <EditionUID>1233</EditionUID>\n"
        "    <ChapterAtom>\n      <ChapterUID>1733</ChapterUID>\n"
        "      <ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>\n"
        "      <ChapterFlagHidden>0</ChapterFlagHidden>\n"
        "      <ChapterFlagEnabled>1</ChapterFlagEnabled>\n      <ChapterDisplay>\n"
        "        <ChapterString>\xE3\x82\xAA\xE3\x83\xBC\xE3\x83\x97\xE3\x83\x8B\xE3\x83\xB3"
        "\xE3\x82\xB0</ChapterString>\n        <ChapterLanguage>jpn</ChapterLanguage>\n"
        "        <ChapLanguageIETF>ja</ChapLanguageIETF>\n      </ChapterDisplay>\n"
        "    </ChapterAtom>\n    <ChapterAtom>\n      <ChapterUID>1717</ChapterUID>\n"
        "      <ChapterTimeStart>00:00:00.500000000</ChapterTimeStart>\n"
        "      <ChapterFlagHidden>0</ChapterFlagHidden>\n"
        "      <ChapterFlagEnabled>1</ChapterFlagEnabled>\n      <ChapterDisplay>\n"
        "        <ChapterString>A &amp; B &lt;C&gt;</ChapterString>\n"
        "        <ChapterLanguage>jpn</ChapterLanguage>\n"
        "        <ChapLanguageIETF>ja</ChapLanguageIETF>\n      </ChapterDisplay>\n"
        "    </ChapterAtom>\n  </EditionEntry>\n</Chapters>\n";
    const std::string kMkvextractSimple =
        "CHAPTER01=00:00:00.000\nCHAPTER01NAME=\xE3\x82\xAA\xE3\x83\xBC\xE3\x83\x97\xE3\x83"
        "\x8B\xE3\x83\xB3\xE3\x82\xB0\nCHAPTER02=00:00:00.500\nCHAPTER02NAME=A & B <C>\n";
    // The timebase is written out as nanoseconds, so 500000000 gives 500 ms. The encoder tag
    // before the first section must not be taken for part of a chapter.
    const std::string kFfmpeg =
        ";FFMETADATA1\nencoder=Lavf59.27.100\n[CHAPTER]\nTIMEBASE=1/1000000000\nSTART=0\n"
        "END=500000000\ntitle=\xE3\x82\xAA\xE3\x83\xBC\xE3\x83\x97\xE3\x83\x8B\xE3\x83\xB3"
        "\xE3\x82\xB0\n[CHAPTER]\nTIMEBASE=1/1000000000\nSTART=500000000\nEND=999992000\n"
        "title=A & B <C>\n";
    // One expected list serves the three texts: the tools wrote the same two chapters, and the XML
    // entities must come out as the plain characters that the other two hold.
    const List want = {{0, L"オープニング"}, {500, L"A & B <C>"}};
    ExpectParsed(Parse(kMkvextractXml), want, "mkvextract");
    ExpectParsed(Parse(kMkvextractSimple), want, "mkvextract --simple");
    ExpectParsed(Parse(kFfmpeg), want, "ffmpeg");
}

// What a title becomes in a format that cannot carry its control
// characters (as the exporter documents it), then as the chapter file
// keeps it.
std::wstring Carried(ExportFormat format, const std::wstring &title) {
    // The exporter writes tabs and line breaks in XML as references.
    const bool folded = format == ExportFormat::kMatroska && ReaderFoldsCharacterReferences();
    std::wstring out;
    for (size_t i = 0; i < title.size(); ++i) {
        const wchar_t c = title[i];
        // Covers the ASCII control characters, DEL included. Tab, CR and LF are among them but get
        // their own rules below.
        const bool control = c < 0x20 || c == 0x7F;
        // The order of the tests matters. A folding reader spoils each control character in XML,
        // so that comes first; then a tab survives except in the text format, where it separates
        // time and title; then line breaks survive in ffmetadata and Matroska; other control
        // characters survive nowhere.
        const bool carried = folded && control            ? false
                             : c == L'\t'                 ? format != ExportFormat::kText
                             : (c == L'\r' || c == L'\n') ? format == ExportFormat::kFfMetadata ||
                                                                format == ExportFormat::kMatroska
                                                          : !control;
        if (!carried) {
            // A character that is not carried costs one space each, so "a\r\nb" through OGM has
            // two spaces between the letters.
            out.push_back(L' ');
        } else if (c == L'\r' || c == L'\n') {
            // Skips the LF of a CR LF pair, since a break that the format carried reaches the
            // reader as one break and becomes one space: "a\r\nb" through ffmetadata is "a b".
            if (c == L'\r' && i + 1 < title.size() && title[i + 1] == L'\n') ++i;
            out.push_back(L' ');
        } else {
            out.push_back(c);
        }
    }
    // Cuts after the replacement, because folding CR LF shortens the title and so changes which
    // characters fall within the limit.
    CutTitle(out);
    return out;
}

TEST(ChapterListTest, RoundTripThroughTheExporter) {
    std::wstring everySpecial;
    // Gathers the 65 ASCII characters that are neither letters nor digits, control characters
    // included. NUL is left out by starting at 1.
    for (wchar_t c = 1; c < 0x80; ++c)
        if (!(c >= L'0' && c <= L'9') && !(c >= L'A' && c <= L'Z') && !(c >= L'a' && c <= L'z'))
            everySpecial.push_back(c);
    // The long titles stand on both sides of the limit: exactly at it, five units over, and one
    // with a surrogate pair that would straddle it. The one full of keywords and markup checks
    // that the exporter escapes what each reader treats as syntax.
    const std::wstring titles[] = {
        L"",
        L"オープニング",
        L"絵文字 \U0001F600 と 𠮷野家",
        L"= ; # \\ & < > \" ' [CHAPTER] ;FFMETADATA1 &amp; ]]> CHAPTER01=x",
        everySpecial,
        L"  blanks at both ends  ",
        L"a\r\nb\rc\nd",
        L"\\",
        L"ends in a backslash \\",
        std::wstring(kMaxTitleUnits, L'長'),
        std::wstring(kMaxTitleUnits + 5, L'x'),
        std::wstring(kMaxTitleUnits - 1, L'x') + L"\U0001F600",
        L"\U0001F600",
    };
    CChapterData data;
    DWORD time = 0;
    for (const std::wstring &title : titles) {
        data.Add(testing_support::Chapter(time, time, title));
        // Steps of 1001 ms give the times differing millisecond parts, so a format that lost its
        // fraction would show.
        time += 1001;
    }
    // The ends of the range, and two at one time that keep their order.
    data.Add(testing_support::Chapter(0, 0, L"zero"));
    data.Add(testing_support::Chapter(0, 4294967295u, L"last"));
    data.Add(testing_support::Chapter(0, 4294967295u, L"last 2"));
    for (const CFormatPair &format : kFormats) {
        // Built for each format, as the same title may come back differently. ExportOrder supplies
        // the sequence, because the exporter writes chapters in that order and not in the order
        // they were added.
        List want;
        for (const CChapterInfo &chapter : ExportOrder(data))
            want.push_back({chapter.m_Time, Carried(format.exported, chapter.m_Text)});
        const std::string bytes = ExportChapters(data, format.exported);
        // Read once with the format forced and once detected, so the exporter's output must also
        // be recognisable, even with titles that look like another format's header.
        ExpectParsed(Parse(bytes, format.read), want, format.label);
        ExpectParsed(Parse(bytes, kAuto), want, std::string(format.label) + " (auto)");
    }
}

// A pair of surrogates that the limit would split goes whole, in every
// format, so that no export of the title shows U+FFFD.
TEST(ChapterListTest, TitlesAreCutOnAWholeCharacter) {
    // Two units in a wide string on Windows, which is why a limit counted in units can fall in its
    // middle.
    const std::wstring pair = L"\U0001F600";
    const struct {
        const char *label;
        std::wstring title;
        std::wstring want;
    } cases[] = {
        {"the limit splits the pair", std::wstring(kMaxTitleUnits - 1, L'x') + pair + L"y",
         std::wstring(kMaxTitleUnits - 1, L'x')},
        {"the pair ends at the limit", std::wstring(kMaxTitleUnits - 2, L'x') + pair + L"y",
         std::wstring(kMaxTitleUnits - 2, L'x') + pair},
    };
    for (const auto &c : cases) {
        CChapterData data;
        data.Add(testing_support::Chapter(0, 1000, c.title));
        for (const CFormatPair &format : kFormats) {
            const CParsed parsed = Parse(ExportChapters(data, format.exported), format.read);
            const std::string label = std::string(c.label) + ", " + format.label;
            // ASSERT rather than EXPECT, as the lines below index the first chapter.
            ASSERT_TRUE(parsed.m_Ok) << label;
            ASSERT_EQ(1u, parsed.m_Chapters.size()) << label;
            EXPECT_EQ(c.want.size(), parsed.m_Chapters[0].m_Title.size()) << label;
            // Compared inside EXPECT_TRUE so that a failure does not print two titles of the full
            // length; the sizes checked just before give the more useful hint.
            EXPECT_TRUE(c.want == parsed.m_Chapters[0].m_Title) << label;
            EXPECT_EQ(std::string::npos,
                      EncodeUtf8(parsed.m_Chapters[0].m_Title).find("\xEF\xBF\xBD"))
                << label;
        }
    }
}

// Lists of n chapters in each format, titled "t".
std::string ManyChapters(ExportFormat format, DWORD n) {
    CChapterData data;
    // Times 10 ms apart are all different, so the last one tells whether the list came back whole
    // and in order.
    for (DWORD i = 0; i < n; ++i) data.Add(testing_support::Chapter(i, i * 10, L"t"));
    return ExportChapters(data, format);
}

TEST(ChapterListTest, ChapterCountLimit) {
    for (const CFormatPair &format : kFormats) {
        const CParsed full = Parse(ManyChapters(format.exported, kMaxChapterCount));
        EXPECT_TRUE(full.m_Ok) << format.label << ": " << Describe(full.m_Problem);
        // Must hold before the next line, since back() on an empty list is undefined.
        ASSERT_EQ(kMaxChapterCount, full.m_Chapters.size()) << format.label;
        // The last chapter has index kMaxChapterCount - 1 and so that many steps of 10 ms; a
        // reader that stopped early or reordered would give another time.
        EXPECT_EQ((kMaxChapterCount - 1) * 10, full.m_Chapters.back().m_Time) << format.label;
        const CParsed over = Parse(ManyChapters(format.exported, kMaxChapterCount + 1));
        // One chapter too many refuses the whole list instead of cutting it to the limit, and the
        // problem gives no line in any of the formats.
        ExpectRefused(over, Only(ProblemCode::kTooManyChapters), format.label);
        // The problem carries the limit, not the number of chapters found.
        EXPECT_EQ(kMaxChapterCount, over.m_Problem.m_Value) << format.label;
    }
}

// Random bytes, and random cuts and flips of valid lists, end in an answer:
// a list within the limits or a reason.
TEST(ChapterListTest, HostileBytes) {
    // Different in each run so that new inputs are tried over time. The trace prints the seed with
    // a failure, and putting that number here repeats the same inputs.
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::string valid[] = {
        ManyChapters(ExportFormat::kOgm, 20), ManyChapters(ExportFormat::kFfMetadata, 20),
        ManyChapters(ExportFormat::kMatroska, 20), ManyChapters(ExportFormat::kText, 20)};
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        // Even rounds try pure noise of up to 4095 bytes. Odd rounds start from a valid list,
        // which gets further into the readers than noise would.
        if (round % 2 == 0) {
            bytes.resize(random() % 4096);
            for (char &b : bytes) b = static_cast<char>(random());
        } else {
            bytes = valid[random() % 4];
            // The + 1 lets the cut keep the whole list, and zero leaves nothing, so both ends are
            // tried.
            bytes.resize(random() % (bytes.size() + 1));
            // Changes up to seven bytes. The check for emptiness keeps the remainder below from
            // dividing by zero when the cut left nothing.
            for (int flips = random() % 8; flips > 0 && !bytes.empty(); --flips)
                bytes[random() % bytes.size()] = static_cast<char>(random());
        }
        for (ChapterListFormat format : {kAuto, kOgm, kFf, kMkv, kText}) {
            const CParsed parsed = Parse(bytes, format);
            // Damaged bytes may still form a valid list, so success is allowed, but then it must
            // keep the promises of a good parse: at least one chapter, and count and title lengths
            // within their limits.
            if (parsed.m_Ok) {
                EXPECT_FALSE(parsed.m_Chapters.empty());
                EXPECT_LE(parsed.m_Chapters.size(), kMaxChapterCount);
                for (const CListedChapter &chapter : parsed.m_Chapters)
                    EXPECT_LE(chapter.m_Title.size(), kMaxTitleUnits);
            } else {
                ExpectRefused(parsed, kAnyProblem, "round " + std::to_string(round));
            }
        }
    }
}

// Having no content comes before the rules of a format: a blank input read as ffmetadata is an
// empty list, not one without a header, and read as Matroska it is not malformed XML.
TEST(ChapterListTest, EmptyLists) {
    for (const std::string &bytes : {std::string(), std::string("\xEF\xBB\xBF"),
                                     std::string("\xFF\xFE"), std::string("\r\n\t \n")}) {
        for (ChapterListFormat format : {kAuto, kOgm, kFf, kMkv, kText})
            ExpectRefused(Parse(bytes, format), kEmpty, "\"" + bytes + "\"");
    }
    // Each format's export of no chapters, read as that format.
    for (const CFormatPair &format : kFormats) {
        // What the exporter writes for no chapters must be recognised as an empty list of its
        // format, not refused as something unknown.
        const std::string bytes = ExportChapters(CChapterData(), format.exported);
        ExpectRefused(Parse(bytes, format.read), kEmpty, format.label);
        ExpectRefused(Parse(bytes, kAuto), kEmpty, std::string(format.label) + " (auto)");
    }
}

TEST(ChapterListTest, FilesTooLargeOrMissing) {
    CTempFolder folder(L"ChapterList");
    ASSERT_FALSE(folder.Path().empty());
    const std::wstring large = folder / L"large.txt";
    // One byte over the limit. The file is grown to its size from no content, as just its length
    // matters to the refusal.
    ASSERT_TRUE(WriteBytesGrownTo(large, "", kMaxChapterFileBytes + 1LL));
    const struct {
        const char *label;
        std::wstring path;
        ProblemCode code;
        // The system's error code is wanted where opening failed, and zero where the reader itself
        // decided, as for the size and the folder.
        DWORD error;
        // For a file that is too large this is the limit it broke, not its own size.
        ULONGLONG value;
    } cases[] = {
        {"over 32 MiB", large, ProblemCode::kFileTooLarge, 0, kMaxChapterFileBytes},
        {"missing", folder / L"missing.txt", ProblemCode::kFileOpen, ERROR_FILE_NOT_FOUND, 0},
        {"a folder", folder.Path(), ProblemCode::kIsFolder, 0, 0},
    };
    for (const auto &c : cases) {
        const CParsed parsed = Read(c.path);
        ExpectRefused(parsed, Only(c.code), c.label);
        EXPECT_EQ(c.error, parsed.m_Problem.m_SystemError) << c.label;
        EXPECT_EQ(c.value, parsed.m_Problem.m_Value) << c.label;
        // The problem names the path as the caller gave it, so a message can be made from the
        // problem alone.
        EXPECT_EQ(c.path, parsed.m_Problem.m_File) << c.label;
    }
    // Exactly at the limit it is read, and found to hold no list; the
    // problem names the file all the same.
    const std::wstring atLimit = folder / L"limit.txt";
    // Filled with real blanks, so the whole content is read and searched before the answer is that
    // it holds no chapters.
    ASSERT_TRUE(WriteBytes(atLimit, std::string(kMaxChapterFileBytes, ' ')));
    const CParsed parsed = Read(atLimit);
    ExpectRefused(parsed, kEmpty, "at the limit");
    EXPECT_EQ(atLimit, parsed.m_Problem.m_File);
}

}  // namespace
