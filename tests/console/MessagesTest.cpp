// The console programs' message table in both languages: every problem has
// its own words, each line wholly in one language, with the problem's facts
// in it, times as the chapter lists write them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chapter/ChapterExport.h"
#include "console/ConsoleText.h"
#include "console/Messages.h"
#include "support/LineLanguage.h"
#include "support/ProblemCases.h"

using testing_support::IsWhollyEnglish;
using testing_support::IsWhollyJapanese;

using namespace testing_support::problem_cases;

namespace {

// Each row pairs a code with flags for the facts the problem carries, a number for the limits some
// texts quote, and the fragments its English and Japanese texts must contain. Rows stand in code
// order starting at code 1: one test compares row index plus one with the code, and another walks
// the table only as far as kIsFolder, so a row out of place breaks both. The same limit is written
// differently by language: 33554432 in English, 33,554,432 in Japanese.
const std::vector<CCase> &Cases() {
    // Built on the first call and kept until the program ends, so the references that callers hold
    // to rows stay valid.
    static const std::vector<CCase> cases = {
        {ProblemCode::kFileOpen,
         kError,
         0,
         {L"open", L"(error 5)"},
         {L"開けません", L"(エラー 5)"}},
        {ProblemCode::kFileSize, kError, 0, {L"size", L"(error 5)"}, {L"大きさ", L"(エラー 5)"}},
        {ProblemCode::kFileTooLarge, kNoFacts, 33554432, {L"33554432"}, {L"33,554,432"}},
        {ProblemCode::kFileRead,
         kError,
         0,
         {L"read", L"(error 5)"},
         {L"読めません", L"(エラー 5)"}},
        {ProblemCode::kFileWrite, kError, 0, {L"write", L"(error 5)"}, {L"書き込めません"}},
        {ProblemCode::kFolderCreate,
         kFile | kError,
         0,
         {L"create the folder", L"news.ts", L"(error 5)"},
         {L"フォルダー", L"news.ts", L"作れません"}},
        {ProblemCode::kIsFolder,
         kFile,
         0,
         {L"a folder, not a file"},
         {L"ファイルではなくフォルダーです"}},
        {ProblemCode::kNotChapterFile,
         kNoFacts,
         0,
         {L"not a chapter file"},
         {L"チャプターファイルではありません"}},
        {ProblemCode::kChapterFileFull, kNoFacts, 100000, {L"100000"}, {L"100,000"}},
        {ProblemCode::kNotAList,
         kNoFacts,
         0,
         {L"not a chapter list"},
         {L"チャプターリストではありません"}},
        {ProblemCode::kNoChapters, kNoFacts, 0, {L"no chapters"}, {L"チャプターがありません"}},
        {ProblemCode::kTooManyChapters, kNoFacts, 100000, {L"100000"}, {L"100,000"}},
        {ProblemCode::kBadTime, kLine, 0, {L"line 3: "}, {L"3 行目: ", L"時刻"}},
        {ProblemCode::kTimeTooLate,
         kLine,
         0,
         {L"line 3: ", L"1193:02:47.295"},
         {L"3 行目: ", L"1193:02:47.295"}},
        {ProblemCode::kOgmBadLine, kLine, 0, {L"line 3: ", L"OGM"}, {L"3 行目: ", L"OGM"}},
        {ProblemCode::kOgmDuplicateName, kLine, 0, {L"line 3: ", L"name"}, {L"3 行目: ", L"名前"}},
        {ProblemCode::kOgmDuplicateTime, kLine, 0, {L"line 3: ", L"time"}, {L"3 行目: ", L"時刻"}},
        {ProblemCode::kOgmNameWithoutTime,
         kLine,
         0,
         {L"line 3: ", L"name"},
         {L"3 行目: ", L"名前"}},
        {ProblemCode::kFfMetadataNoHeader,
         kLine,
         0,
         {L"line 3: ", L";FFMETADATA1"},
         {L"3 行目: ", L";FFMETADATA1"}},
        {ProblemCode::kFfMetadataNoStart,
         kLine,
         0,
         {L"line 3: ", L"START"},
         {L"3 行目: ", L"START"}},
        {ProblemCode::kFfMetadataBadTimebase,
         kLine,
         0,
         {L"line 3: ", L"TIMEBASE"},
         {L"3 行目: ", L"TIMEBASE"}},
        {ProblemCode::kXmlMalformed,
         kXmlPlace,
         0,
         {L"XML line 4, column 7: "},
         {L"XML の 4 行 7 列: "}},
        {ProblemCode::kXmlDtd,
         kXmlPlace,
         0,
         {L"XML line 4, column 7: ", L"DTD"},
         {L"XML の 4 行 7 列: ", L"DTD"}},
        {ProblemCode::kXmlTruncated,
         kXmlPlace,
         0,
         {L"XML line 4, column 7: "},
         {L"XML の 4 行 7 列: "}},
        {ProblemCode::kXmlNoTimeStart, kXmlPlace, 0, {L"ChapterTimeStart"}, {L"ChapterTimeStart"}},
        {ProblemCode::kXmlReaderMissing, kNoFacts, 0, {L"xmllite.dll"}, {L"xmllite.dll"}},
        {ProblemCode::kRecordingOpen,
         kFile | kError,
         0,
         {kRecording, L"(error 5)"},
         {kRecording, L"(エラー 5)"}},
        {ProblemCode::kRecordingIsFolder,
         kFile,
         0,
         {kRecording, L"is a folder"},
         {kRecording, L"フォルダーです"}},
        {ProblemCode::kRecordingInUse,
         kFile,
         0,
         {kRecording, L"in use", L"try again"},
         {kRecording, L"使用中", L"録画が終わってから"}},
        {ProblemCode::kClockUnreadable, kFile, 0, {kRecording, L"clock"}, {kRecording, L"時刻"}},
        {ProblemCode::kClockGaveUp, kFile, 0, {kRecording, L"gave up"}, {kRecording, L"中断"}},
        {ProblemCode::kBeyondEnd,
         kFile | kTimes,
         0,
         {kRecording, L"00:25:00.000", L"01:00:00.000"},
         {kRecording, L"00:25:00.000", L"01:00:00.000"}},
        {ProblemCode::kNoKnownPoints,
         kFile,
         0,
         {kRecording, L"interpolate"},
         {kRecording, L"位置"}},
        {ProblemCode::kKnownPointsFall,
         kFile | kTimes,
         0,
         {kRecording, L"00:25:00.000", L"01:00:00.000", L"order"},
         {kRecording, L"00:25:00.000", L"01:00:00.000", L"時刻の順に並んでいない"}},
        {ProblemCode::kCancelled, kNoFacts, 0, {L"stopped"}, {L"中止"}},
        {ProblemCode::kOutputIsInput,
         kNoFacts,
         0,
         {L"the chapter file being exported"},
         {L"チャプターファイルそのもの"}},
        {ProblemCode::kOutputIsRecording,
         kNoFacts,
         0,
         {L"a recording", L"-y"},
         {L"録画ファイル", L"-y"}},
        {ProblemCode::kOutputIsChapterFile,
         kNoFacts,
         0,
         {L"a chapter file", L"-y"},
         {L"チャプターファイルのよう", L"-y"}},
        {ProblemCode::kOutputIsOther,
         kNoFacts,
         0,
         {L"neither a chapter list nor empty", L"-y"},
         {L"チャプターリストでも空のファイルでもありません", L"-y"}},
    };
    return cases;
}

// Labels and traces are put together as narrow strings, so wide text passes through here before it
// joins a failure message.
std::string Utf8(const std::wstring &text) { return EncodeUtf8(text); }

// Cuts the text at each newline and judges every piece by itself, so one foreign line in a longer
// text is reported with its own words. A newline at the very end yields no extra empty piece: for
// "a\n" the start moves to 2, the size, and the loop ends. An empty text checks nothing.
void ExpectOneLanguage(const std::wstring &text, Language language, const std::string &label) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        // A last line without a newline runs to the end of the text. Left at npos, the end would
        // make the start below wrap round to 0, and the loop would never finish.
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = text.substr(start, end - start);
        if (language == Language::kEnglish)
            EXPECT_TRUE(IsWhollyEnglish(line)) << label << ": " << Utf8(line);
        else
            EXPECT_TRUE(IsWhollyJapanese(line)) << label << ": " << Utf8(line);
        start = end + 1;
    }
}

// Carries nothing but the language, so each TEST_P on it runs once for every value listed in the
// instantiation further down.
class ConsoleMessagesTest : public ::testing::TestWithParam<Language> {};

// Every code but kNone has a case, and each its own words.
TEST_P(ConsoleMessagesTest, EveryProblemInOneLanguageWithItsFacts) {
    const Language language = GetParam();
    std::vector<std::wstring> seen;
    // The last code's numeric value serves as the expected number of rows. Together with the order
    // check in the loop this shows that each code from 1 to kOutputIsOther has exactly one row. A
    // new last code therefore needs both a row and its name here. It is an ASSERT because the loop
    // means little if the count is off.
    ASSERT_EQ(static_cast<size_t>(ProblemCode::kOutputIsOther), Cases().size());
    for (size_t i = 0; i < Cases().size(); ++i) {
        const CCase &c = Cases()[i];
        // kNone has no row, so row 0 must hold code 1, row 1 code 2, and so on.
        EXPECT_EQ(static_cast<int>(i + 1), static_cast<int>(c.m_Code)) << "cases in code order";
        const std::wstring text = ProblemText(ProblemOf(c), language);
        const std::string label = "code " + std::to_string(static_cast<int>(c.m_Code));
        // A problem's text has to be a single line, since FailureLine sets it behind a head and
        // closes the line itself.
        EXPECT_EQ(std::wstring::npos, text.find_first_of(L"\r\n")) << label;
        ExpectOneLanguage(text, language, label);
        // Fragments are looked for anywhere in the text and in no particular order; the rest of
        // the wording is left free.
        for (const std::wstring &part : language == Language::kEnglish ? c.m_English : c.m_Japanese)
            EXPECT_NE(std::wstring::npos, text.find(part))
                << label << ": " << Utf8(text) << " lacks " << Utf8(part);
        for (const std::wstring &other : seen) EXPECT_NE(other, text) << label;
        seen.push_back(text);
    }
}

TEST_P(ConsoleMessagesTest, TheProgramsLinesInOneLanguage) {
    const Language language = GetParam();
    // One problem serves several heads below, whether or not it could really occur there, because
    // only the language of the lines is judged.
    CProblem problem = MakeProblem(ProblemCode::kBadTime);
    problem.m_Line = 2;
    const wchar_t *program = L"Tavrel_ChapterImport";
    // File names stay as given in either language, even リスト.txt in an English line: the language
    // checks let quoted names pass. ImportSummary appears twice because its last part is worded
    // differently with and without a clock.
    const std::wstring lines[] = {
        ExportUsage(language),
        ImportUsage(language),
        FailureLine(program, ConsoleLine::kCannotReadChapterFile, L"a.ini", problem, language),
        FailureLine(program, ConsoleLine::kCannotWriteOutput, L"a.txt", problem, language),
        FailureLine(program, ConsoleLine::kCannotImportList, L"リスト.txt", problem, language),
        FailureLine(program, ConsoleLine::kCannotWriteChapterFile, L"a.ini", problem, language),
        FailureLine(program, ConsoleLine::kWillNotReplaceOutput, L"a.ts",
                    MakeProblem(ProblemCode::kOutputIsRecording), language),
        UnknownFormatLine(program, L"xml", language),
        UnknownOptionLine(program, L"--list", language),
        OutOfMemoryLine(program, language),
        ImportSummary(1, 1, 5, kRecording, true, language),
        ImportSummary(2, 5, 9, kRecording, false, language),
        ProgressText(50, 100, language),
    };
    for (const std::wstring &text : lines) ExpectOneLanguage(text, language, Utf8(text));
    // 1 of 4 is exactly 25%, so the check does not depend on how a fraction would be rounded.
    EXPECT_NE(std::wstring::npos, ProgressText(1, 4, language).find(L"25%"));
}

// A line's head says what could not be done to which file; its reason says
// why, and never says the head's words again: where the problem is the
// head's own (a read of the file that could not be read), the system's
// error stands alone.
TEST(ConsoleFailureLineTest, TheReasonSaysWhyAndNotTheHeadAgain) {
    const wchar_t *program = L"Tavrel_ChapterExport";
    // Sets the system's error beside the code. With an error of 0 the expected lines carry no
    // error number.
    const auto problem = [](ProblemCode code, DWORD error) {
        CProblem p = MakeProblem(code);
        p.m_SystemError = error;
        return p;
    };
    // The rows hold whole lines apart from the program's name and the newline. kFileRead under the
    // head "cannot read" leaves only "access is denied (error 5)", while kIsFolder under the same
    // head keeps its words because they add a reason. kFileWrite with error 0 has nothing to add,
    // so its line ends after the file name without a colon. kFileOpen under "cannot import" keeps
    // "cannot open the file", as the head has not said that.
    const struct {
        ConsoleLine line;
        CProblem problem;
        const wchar_t *japanese;
        const wchar_t *english;
    } rows[] = {
        {ConsoleLine::kCannotReadChapterFile, problem(ProblemCode::kFileRead, ERROR_ACCESS_DENIED),
         L"チャプターファイル「x.ini」を読めません: アクセスが拒否されました (エラー 5)",
         L"cannot read chapter file \"x.ini\": access is denied (error 5)"},
        {ConsoleLine::kCannotReadChapterFile, problem(ProblemCode::kIsFolder, 0),
         L"チャプターファイル「x.ini」を読めません: ファイルではなくフォルダーです",
         L"cannot read chapter file \"x.ini\": a folder, not a file"},
        {ConsoleLine::kCannotWriteOutput, problem(ProblemCode::kFileWrite, ERROR_DISK_FULL),
         L"出力ファイル「x.ini」に書き込めません: ディスクがいっぱいです (エラー 112)",
         L"cannot write output file \"x.ini\": the disk is full (error 112)"},
        {ConsoleLine::kCannotWriteChapterFile, problem(ProblemCode::kFileWrite, 0),
         L"チャプターファイル「x.ini」に書き込めません", L"cannot write chapter file \"x.ini\""},
        {ConsoleLine::kCannotImportList, problem(ProblemCode::kFileOpen, ERROR_ACCESS_DENIED),
         L"チャプターリスト「x.ini」をインポートできません: ファイルを開けません: "
         L"アクセスが拒否されました (エラー 5)",
         L"cannot import chapter list \"x.ini\": cannot open the file: access is denied (error "
         L"5)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(Utf8(row.english));
        EXPECT_EQ(std::wstring(program) + L": " + row.japanese + L"\n",
                  FailureLine(program, row.line, L"x.ini", row.problem, Language::kJapanese));
        EXPECT_EQ(std::wstring(program) + L": " + row.english + L"\n",
                  FailureLine(program, row.line, L"x.ini", row.problem, Language::kEnglish));
    }
    // No file problem makes any line say its verb twice.
    const ConsoleLine lines[] = {ConsoleLine::kCannotReadChapterFile,
                                 ConsoleLine::kCannotWriteOutput, ConsoleLine::kCannotImportList,
                                 ConsoleLine::kCannotWriteChapterFile};
    // None of these verbs contains another, so a line may hold both a reading and a writing verb,
    // once each, and still pass.
    const wchar_t *verbs[] = {L"読めません", L"書き込めません", L"cannot read", L"cannot write"};
    for (const CCase &c : Cases()) {
        // Relies on the table's code order: the file problems come first, and the first code past
        // kIsFolder ends the walk.
        if (c.m_Code > ProblemCode::kIsFolder) break;
        for (const ConsoleLine line : lines) {
            for (const Language language : {Language::kJapanese, Language::kEnglish}) {
                const std::wstring text =
                    FailureLine(program, line, L"x.ini", ProblemOf(c), language);
                for (const wchar_t *verb : verbs) {
                    const size_t first = text.find(verb);
                    // Passes when the verb is missing or found once; the second search starts one
                    // character after the first hit.
                    EXPECT_TRUE(first == std::wstring::npos ||
                                text.find(verb, first + 1) == std::wstring::npos)
                        << Utf8(text);
                }
            }
        }
    }
}

// The summary counts the list's chapters: those added, those of them the
// file held already, and what the file holds after.
TEST(ConsoleSummaryTest, SaysWhatItCounts) {
    // The recording's name stands in straight quotes in English and in 「」 in Japanese.
    const std::wstring quoted = std::wstring(L"\"") + kRecording + L"\"",
                       kagi = std::wstring(L"「") + kRecording + L"」";
    // The number already there is not passed in; it must come out as listed less added: 1 - 1 = 0
    // in the first row, 6 - 0 = 6 in the second. m_Holds is the total after the import, and
    // m_Clock chooses between the two endings about positions.
    const struct {
        size_t m_Added, m_Listed, m_Holds;
        bool m_Clock;
        std::wstring m_English, m_Japanese;
    } kCases[] = {
        {1, 1, 5, true,
         L"1 of the list's 1 chapters added; 0 were there already; the chapter file now holds 5; "
         L"positions from the clock of the recording " +
             quoted + L"\n",
         L"リストのチャプター 1 個のうち 1 個を追加しました (0 個はすでにありました)。"
         L"チャプターファイルには 5 個のチャプターがあります。位置は録画ファイル" +
             kagi + L"の時刻から求めました。\n"},
        {0, 6, 8, false,
         L"0 of the list's 6 chapters added; 6 were there already; the chapter file now holds 8; "
         L"positions by interpolation through the chapters in the chapter file, as the recording " +
             quoted + L" has no clock\n",
         L"リストのチャプター 6 個のうち 0 個を追加しました (6 個はすでにありました)。"
         L"チャプターファイルには 8 個のチャプターがあります。位置は録画ファイル" +
             kagi + L"の時刻を読めないため、チャプターファイルのチャプターから補間しました。\n"},
    };
    for (const auto &c : kCases) {
        EXPECT_EQ(c.m_English, ImportSummary(c.m_Added, c.m_Listed, c.m_Holds, kRecording,
                                             c.m_Clock, Language::kEnglish));
        EXPECT_EQ(c.m_Japanese, ImportSummary(c.m_Added, c.m_Listed, c.m_Holds, kRecording,
                                              c.m_Clock, Language::kJapanese));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ConsoleMessagesTest,
                         ::testing::Values(Language::kEnglish, Language::kJapanese),
                         [](const ::testing::TestParamInfo<Language> &info) {
                             // These names become the end of each test's name, and GoogleTest
                             // requires them to be unique, so a third language would need a name
                             // of its own here.
                             return info.param == Language::kEnglish ? "English" : "Japanese";
                         });

// The checks themselves tell a mixed line.
TEST(LineLanguageTest, MixedLinesAreTold) {
    // The Japanese file name does not count against the line because it is quoted; the next line
    // has Japanese outside quotes and fails.
    EXPECT_TRUE(IsWhollyEnglish(L"Tavrel_ChapterImport: cannot open \"録画.ts\""));
    EXPECT_FALSE(IsWhollyEnglish(L"Tavrel_ChapterImport: cannot import: ファイルを開けません"));
    // The program's name and the name inside 「」 may be in Latin letters without making a Japanese
    // line mixed.
    EXPECT_TRUE(
        IsWhollyJapanese(L"Tavrel_ChapterImport: 録画ファイル「a.ts」を開けません (エラー 2)"));
    // The same mixed line was refused as English above, so it passes as neither language.
    EXPECT_FALSE(IsWhollyJapanese(L"Tavrel_ChapterImport: cannot import: ファイルを開けません"));
    EXPECT_FALSE(IsWhollyJapanese(L"usage: Tavrel_ChapterImport"));
}

}  // namespace

namespace {

// The text of the first row of a console screen buffer, without the blanks
// after it.
std::wstring FirstRow(HANDLE buffer) {
    // Takes 80 characters from the top left corner, so anything further along a wider row is not
    // seen.
    wchar_t row[80] = {};
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(buffer, row, 80, COORD{0, 0}, &read);
    // The console returns cells without a terminating null, so the length comes from the count
    // read. That count starts at 0, and a read that delivers nothing gives an empty string.
    std::wstring text(row, read);
    while (!text.empty() && text.back() == L' ') text.pop_back();
    return text;
}

// Standard error on a console of the test's own shows how far the reading
// is, in place, and nothing is left once the work is done; written nowhere
// else, it is never asked to stop.
TEST(ConsoleProgressTest, ShownInPlaceOnAConsoleAndClearedAfter) {
    // Kept before the consoles are exchanged, as AllocConsole can set the standard handles anew,
    // and put back at the end for the tests that follow.
    const HANDLE oldError = ::GetStdHandle(STD_ERROR_HANDLE);
    {
        // Lives and ends before the console is exchanged, so it meets standard error as the test
        // program was given it. True from Report means the work should go on.
        CConsoleProgress quiet;
        EXPECT_TRUE(quiet.Report(1, 2)) << "not a console: it goes on";
    }
    // A console of the test's own: under Wine the program starts attached to
    // one that AllocConsole cannot replace (error 6) until it is let go.
    ::FreeConsole();
    if (!::AllocConsole()) GTEST_SKIP() << "no console: error " << ::GetLastError();
    // A fresh screen buffer starts blank with its cursor at the top left, so its first row holds
    // only what the progress writes. Read access is what lets FirstRow look at it.
    const HANDLE buffer = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                      CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, buffer);
    // Must come before the next CConsoleProgress is made, so that it finds this buffer as standard
    // error.
    ASSERT_TRUE(::SetStdHandle(STD_ERROR_HANDLE, buffer));
    {
        // The inner block ends the object's life before the last look at the row, since the
        // clearing is expected when it is destroyed.
        CConsoleProgress progress;
        EXPECT_TRUE(progress.Report(1, 4));
        // CConsoleProgress is given no language, so the expected text is built with the user's.
        EXPECT_EQ(ProgressText(1, 4, UserLanguage()), FirstRow(buffer));
        EXPECT_TRUE(progress.Report(3, 4));
        // Had the second report been written after the first, the row would hold both texts and
        // differ from this one.
        EXPECT_EQ(ProgressText(3, 4, UserLanguage()), FirstRow(buffer)) << "in place";
    }
    EXPECT_EQ(L"", FirstRow(buffer)) << "cleared after";
    ::SetStdHandle(STD_ERROR_HANDLE, oldError);
    ::CloseHandle(buffer);
    ::FreeConsole();
}

}  // namespace
