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

const std::vector<CCase> &Cases() {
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
    };
    return cases;
}

std::string Utf8(const std::wstring &text) { return EncodeUtf8(text); }

void ExpectOneLanguage(const std::wstring &text, Language language, const std::string &label) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = text.substr(start, end - start);
        if (language == Language::kEnglish)
            EXPECT_TRUE(IsWhollyEnglish(line)) << label << ": " << Utf8(line);
        else
            EXPECT_TRUE(IsWhollyJapanese(line)) << label << ": " << Utf8(line);
        start = end + 1;
    }
}

class ConsoleMessagesTest : public ::testing::TestWithParam<Language> {};

// Every code but kNone has a case, and each its own words.
TEST_P(ConsoleMessagesTest, EveryProblemInOneLanguageWithItsFacts) {
    const Language language = GetParam();
    std::vector<std::wstring> seen;
    ASSERT_EQ(static_cast<size_t>(ProblemCode::kCancelled), Cases().size());
    for (size_t i = 0; i < Cases().size(); ++i) {
        const CCase &c = Cases()[i];
        EXPECT_EQ(static_cast<int>(i + 1), static_cast<int>(c.m_Code)) << "cases in code order";
        const std::wstring text = ProblemText(ProblemOf(c), language);
        const std::string label = "code " + std::to_string(static_cast<int>(c.m_Code));
        EXPECT_EQ(std::wstring::npos, text.find_first_of(L"\r\n")) << label;
        ExpectOneLanguage(text, language, label);
        for (const std::wstring &part : language == Language::kEnglish ? c.m_English : c.m_Japanese)
            EXPECT_NE(std::wstring::npos, text.find(part))
                << label << ": " << Utf8(text) << " lacks " << Utf8(part);
        for (const std::wstring &other : seen) EXPECT_NE(other, text) << label;
        seen.push_back(text);
    }
}

TEST_P(ConsoleMessagesTest, TheProgramsLinesInOneLanguage) {
    const Language language = GetParam();
    CProblem problem = MakeProblem(ProblemCode::kBadTime);
    problem.m_Line = 2;
    const wchar_t *program = L"Tavrel_ChapterImport";
    const std::wstring lines[] = {
        ExportUsage(language),
        ImportUsage(language),
        FailureLine(program, ConsoleLine::kCannotReadChapterFile, L"a.ini", problem, language),
        FailureLine(program, ConsoleLine::kCannotWriteOutput, L"a.txt", problem, language),
        FailureLine(program, ConsoleLine::kCannotImportList, L"リスト.txt", problem, language),
        FailureLine(program, ConsoleLine::kCannotWriteChapterFile, L"a.ini", problem, language),
        UnknownFormatLine(program, L"xml", language),
        UnknownOptionLine(program, L"--list", language),
        OutOfMemoryLine(program, language),
        ImportSummary(1, 0, kRecording, true, language),
        ImportSummary(2, 3, kRecording, false, language),
        ProgressText(50, 100, language),
    };
    for (const std::wstring &text : lines) ExpectOneLanguage(text, language, Utf8(text));
    EXPECT_NE(std::wstring::npos, ImportSummary(2, 3, kRecording, true, language).find(kRecording));
    EXPECT_NE(std::wstring::npos, ProgressText(1, 4, language).find(L"25%"));
}

INSTANTIATE_TEST_SUITE_P(Languages, ConsoleMessagesTest,
                         ::testing::Values(Language::kEnglish, Language::kJapanese),
                         [](const ::testing::TestParamInfo<Language> &info) {
                             return info.param == Language::kEnglish ? "English" : "Japanese";
                         });

// The checks themselves tell a mixed line.
TEST(LineLanguageTest, MixedLinesAreTold) {
    EXPECT_TRUE(IsWhollyEnglish(L"Tavrel_ChapterImport: cannot open \"録画.ts\""));
    EXPECT_FALSE(IsWhollyEnglish(L"Tavrel_ChapterImport: cannot import: ファイルを開けません"));
    EXPECT_TRUE(
        IsWhollyJapanese(L"Tavrel_ChapterImport: 録画ファイル「a.ts」を開けません (エラー 2)"));
    EXPECT_FALSE(IsWhollyJapanese(L"Tavrel_ChapterImport: cannot import: ファイルを開けません"));
    EXPECT_FALSE(IsWhollyJapanese(L"usage: Tavrel_ChapterImport"));
}

}  // namespace

namespace {

// The text of the first row of a console screen buffer, without the blanks
// after it.
std::wstring FirstRow(HANDLE buffer) {
    wchar_t row[80] = {};
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(buffer, row, 80, COORD{0, 0}, &read);
    std::wstring text(row, read);
    while (!text.empty() && text.back() == L' ') text.pop_back();
    return text;
}

// Standard error on a console of the test's own shows how far the reading
// is, in place, and nothing is left once the work is done; written nowhere
// else, it is never asked to stop.
TEST(ConsoleProgressTest, ShownInPlaceOnAConsoleAndClearedAfter) {
    const HANDLE oldError = ::GetStdHandle(STD_ERROR_HANDLE);
    {
        CConsoleProgress quiet;
        EXPECT_TRUE(quiet.Report(1, 2)) << "not a console: it goes on";
    }
    // A console of the test's own: under Wine the program starts attached to
    // one that AllocConsole cannot replace (error 6) until it is let go.
    ::FreeConsole();
    if (!::AllocConsole()) GTEST_SKIP() << "no console: error " << ::GetLastError();
    const HANDLE buffer = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                      CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, buffer);
    ASSERT_TRUE(::SetStdHandle(STD_ERROR_HANDLE, buffer));
    {
        CConsoleProgress progress;
        EXPECT_TRUE(progress.Report(1, 4));
        EXPECT_EQ(ProgressText(1, 4, UserLanguage()), FirstRow(buffer));
        EXPECT_TRUE(progress.Report(3, 4));
        EXPECT_EQ(ProgressText(3, 4, UserLanguage()), FirstRow(buffer)) << "in place";
    }
    EXPECT_EQ(L"", FirstRow(buffer)) << "cleared after";
    ::SetStdHandle(STD_ERROR_HANDLE, oldError);
    ::CloseHandle(buffer);
    ::FreeConsole();
}

}  // namespace
