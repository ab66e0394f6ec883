// The dialogs' message table: every problem has its own words, in Japanese,
// one line with the problem's facts, times as the chapter lists write them;
// and the boxes' texts built from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chapter/ChapterExport.h"
#include "dialogs/Messages.h"
#include "support/LineLanguage.h"
#include "support/ProblemCases.h"

using testing_support::IsWhollyJapanese;

using namespace testing_support::problem_cases;

namespace {

// The rows stand in the order of the ProblemCode values, which start at 1, so the row at index 0
// must be the code with value 1 and kCancelled must come last. In each row the fourth field lists
// English wording and the fifth Japanese; the test below reads only the Japanese. A number may be
// written differently there: 33554432 is expected as 32 MiB (32 x 1048576) and 100000 as 100,000.
const std::vector<CCase> &Cases() {
    // Built on the first call and kept until the program ends, so the references the test takes to
    // single rows stay valid from call to call.
    static const std::vector<CCase> cases = {
        {ProblemCode::kFileOpen,
         kError,
         0,
         {L"open", L"(error 5)"},
         {L"開けません", L"(エラー 5)"}},
        {ProblemCode::kFileSize, kError, 0, {L"size", L"(error 5)"}, {L"大きさ", L"(エラー 5)"}},
        {ProblemCode::kFileTooLarge, kNoFacts, 33554432, {L"33554432"}, {L"32 MiB"}},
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
    };
    return cases;
}

// Used only in the notes printed on a failure; the comparisons themselves work on the wide text.
std::string Utf8(const std::wstring &text) { return EncodeUtf8(text); }

TEST(DialogMessagesTest, EveryProblemInJapaneseWithItsFacts) {
    std::vector<std::wstring> seen;
    // kCancelled has the highest value, so its value is also the number of codes. A code inserted
    // before it without a row of its own stops the test here, before the loop pairs codes with the
    // wrong rows.
    ASSERT_EQ(static_cast<size_t>(ProblemCode::kCancelled), Cases().size());
    for (size_t i = 0; i < Cases().size(); ++i) {
        const CCase &c = Cases()[i];
        // Together with the size check this proves that each value from 1 to kCancelled has
        // exactly one row, with no gap and no duplicate.
        EXPECT_EQ(static_cast<int>(i + 1), static_cast<int>(c.m_Code)) << "cases in code order";
        const std::wstring text = ProblemText(ProblemOf(c));
        const std::string label = "code " + std::to_string(static_cast<int>(c.m_Code));
        // The box texts put this sentence on a line of its own, after lines they join with \r\n,
        // so it must not bring a break with it.
        EXPECT_EQ(std::wstring::npos, text.find_first_of(L"\r\n")) << label;
        EXPECT_TRUE(IsWhollyJapanese(text)) << label << ": " << Utf8(text);
        // The full stop closes the whole sentence, so a system error number in brackets has to
        // come before it.
        EXPECT_EQ(L'。', text.back()) << label << ": " << Utf8(text);
        // Each part only has to occur somewhere; the order of the parts is not checked here. For
        // kBeyondEnd, swapped times would pass this loop, and the exact text in the next test is
        // what fixes their places.
        for (const std::wstring &part : c.m_Japanese)
            EXPECT_NE(std::wstring::npos, text.find(part))
                << label << ": " << Utf8(text) << " lacks " << Utf8(part);
        // Some rows expect the same parts, such as kOgmDuplicateName and kOgmNameWithoutTime, or
        // kXmlMalformed and kXmlTruncated. Only this comparison with all earlier texts shows that
        // their wording differs.
        for (const std::wstring &other : seen) EXPECT_NE(other, text) << label;
        // Added after the comparison, or the text would be found equal to itself.
        seen.push_back(text);
    }
}

TEST(DialogMessagesTest, TheBoxesTexts) {
    CProblem write = MakeProblem(ProblemCode::kFileWrite);
    write.m_File = L"C:\\Chapter\\a.ini";
    // With no system error set, the message ends after the path: there is no third line giving a
    // reason.
    EXPECT_EQ(L"チャプターを保存できませんでした。\r\nC:\\Chapter\\a.ini",
              SaveFailedMessage(write));
    // The same problem with its file kept, so the added third line comes from the error alone;
    // ERROR_DISK_FULL is the 112 in the expected text.
    write.m_SystemError = ERROR_DISK_FULL;
    EXPECT_EQ(
        L"チャプターを保存できませんでした。\r\nC:\\Chapter\\a.ini\r\n"
        L"ファイルに書き込めません: ディスクがいっぱいです (エラー 112)。",
        SaveFailedMessage(write));
    CProblem late = MakeProblem(ProblemCode::kBeyondEnd);
    late.m_File = L"D:\\rec.ts";
    // Times are in milliseconds: 1500000 is 25 minutes exactly, and the end lies one millisecond
    // earlier, at 00:24:59.999. Rounding to whole seconds would make the two look equal.
    late.m_Time = 1500000;
    late.m_EndTime = 1499999;
    // Two paths appear: the list's, passed as an argument, on the second line, and the
    // recording's, taken from the problem, inside the sentence.
    EXPECT_EQ(
        L"チャプターをインポートできませんでした。\r\nD:\\list.txt\r\n"
        L"チャプターの時刻 00:25:00.000 が録画ファイル「D:\\rec.ts」の長さ 00:24:59.999 を超えてい"
        L"ます。",
        ImportFailedMessage(L"D:\\list.txt", late));
    // Nothing failed here, so the function takes a count instead of a problem and writes 1200 with
    // a thousands separator.
    EXPECT_EQ(
        L"追加したチャプターはありません。\r\nD:\\list.txt\r\n"
        L"このリストの 1,200 個のチャプターは、すべて一覧にあります。",
        NothingImportedMessage(L"D:\\list.txt", 1200));
    CProblem unread = MakeProblem(ProblemCode::kRecordingOpen);
    unread.m_File = L"D:\\rec.ts";
    unread.m_SystemError = ERROR_FILE_NOT_FOUND;
    const std::wstring pickup = PickupFailedMessage(L"D:\\rec.chapters.txt", unread);
    // A find result of 0 means the text begins with these two lines. The reason after them is left
    // open except for the path checked next.
    EXPECT_EQ(0u, pickup.find(L"録画ファイルの横にあるチャプターリストを取り込めませんでした。\r\n"
                              L"D:\\rec.chapters.txt\r\n"))
        << Utf8(pickup);
    // The corner brackets tie the match to the recording named in the reason, apart from the
    // list's path on the second line.
    EXPECT_NE(std::wstring::npos, pickup.find(L"「D:\\rec.ts」")) << Utf8(pickup);
}

}  // namespace
