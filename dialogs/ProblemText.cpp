/*
 * Turns a problem's code into one fixed sentence by scanning a constant table from the top and
 * returning the first match.
 */
#include "dialogs/ProblemText.h"

namespace {

struct CProblemRow {
    ProblemCode m_Code;
    const wchar_t *m_pszText;
};

// Each code has one row, so row order has no effect. The two clock codes share a sentence on
// purpose of the lookup: the reader sees no difference between them.
const CProblemRow kProblemTexts[] = {
    {ProblemCode::kFileOpen, L"ファイルを開けません"},
    {ProblemCode::kFileSize, L"ファイルの大きさが分かりません"},
    {ProblemCode::kFileTooLarge, L"ファイルが大きすぎます"},
    {ProblemCode::kFileRead, L"ファイルを読み取れません"},
    {ProblemCode::kFileWrite, L"チャプターファイルを保存できません"},
    {ProblemCode::kNotChapterFile, L"チャプターファイルではありません"},
    {ProblemCode::kNotAList, L"チャプターリストとして読み取れません"},
    {ProblemCode::kNoChapters, L"チャプターがひとつもありません"},
    {ProblemCode::kTooManyChapters, L"チャプターが多すぎます"},
    {ProblemCode::kRecordingOpen, L"録画ファイルを開けません"},
    {ProblemCode::kClockUnreadable, L"録画ファイルの時刻をたどれません"},
    {ProblemCode::kClockGaveUp, L"録画ファイルの時刻をたどれません"},
    {ProblemCode::kBeyondEnd, L"チャプターの時刻が録画の長さを超えています"},
    {ProblemCode::kNoKnownPoints,
     L"録画の時刻を読み取れず、位置の分かっている時刻もないため、チャプターの位置を決められません"},
    {ProblemCode::kCancelled, L"中止しました"},
};

}  // namespace

std::wstring ProblemText(const CProblem &problem) {
    for (const CProblemRow &row : kProblemTexts)
        if (row.m_Code == problem.m_Code) return row.m_pszText;
    // Reached for a code without a row, so a newly added code still yields a sentence.
    return L"チャプターリストを読み取れません";
}
