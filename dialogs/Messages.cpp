/*
 * Builds the Japanese sentences for a CProblem and for the dialogs' other messages. ProblemText
 * joins two halves: Where gives the position in a list, or nothing, and Reason turns the code and
 * its facts into a sentence, through WithError and SystemErrorText when a Windows error came with
 * it. The message functions put a headline, and where there is one a path or name on its own line,
 * around that text. No function keeps state: each call returns a new string, so the order of calls
 * does not matter.
 */
#include "dialogs/Messages.h"

#include "chapter/ChapterTime.h"
#include "settings/PluginSettings.h"

namespace {

// The system's reason for the errors a file gives most, in words a user
// knows; the number for the rest.
std::wstring SystemErrorText(DWORD error) {
    static const struct {
        DWORD m_Error;
        const wchar_t *m_Text;
    } kErrors[] = {
        {ERROR_FILE_NOT_FOUND, L"ファイルが見つかりません"},
        {ERROR_PATH_NOT_FOUND, L"フォルダーが見つかりません"},
        {ERROR_ACCESS_DENIED, L"アクセスが拒否されました"},
        {ERROR_SHARING_VIOLATION, L"ほかのプログラムが使用しています"},
        {ERROR_LOCK_VIOLATION, L"ほかのプログラムが使用しています"},
        {ERROR_WRITE_PROTECT, L"書き込みが禁止されています"},
        {ERROR_HANDLE_DISK_FULL, L"ディスクがいっぱいです"},
        {ERROR_DISK_FULL, L"ディスクがいっぱいです"},
        {ERROR_INVALID_NAME, L"名前が正しくありません"},
        {ERROR_FILENAME_EXCED_RANGE, L"名前が長すぎます"},
    };
    // The number is kept even beside a known text, so a report still tells apart errors that share
    // one. ERROR_ACCESS_DENIED (5) gives 「アクセスが拒否されました (エラー 5)」, and 12345, which is not in the
    // table, gives 「システムのエラー 12345」.
    const std::wstring number = L"エラー " + std::to_wstring(error);
    for (const auto &entry : kErrors)
        if (entry.m_Error == error) return std::wstring(entry.m_Text) + L" (" + number + L")";
    return L"システムの" + number;
}

std::wstring Recording(const CProblem &problem) {
    return L"録画ファイル「" + problem.m_File + L"」";
}

// "。" or the system's reason and then "。".
std::wstring WithError(const std::wstring &what, DWORD error) {
    // Zero means that no system error was recorded, so the sentence ends without a reason. The
    // callers pass what without its full stop: 「ファイルを読めません」 with error 32 becomes 「ファイルを読めません:
    // ほかのプログラムが使用しています (エラー 32)。」.
    return error == 0 ? what + L"。" : what + L": " + SystemErrorText(error) + L"。";
}

std::wstring Where(const CProblem &problem) {
    if (problem.m_Line != 0 && problem.m_Column != 0)
        return L"XML の " + std::to_wstring(problem.m_Line) + L" 行 " +
               std::to_wstring(problem.m_Column) + L" 列: ";
    if (problem.m_Line != 0) return std::to_wstring(problem.m_Line) + L" 行目: ";
    return std::wstring();
}

std::wstring Reason(const CProblem &p) {
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out a code added without a text. The codes that break out share the sentence after the
    // switch.
    switch (p.m_Code) {
    case ProblemCode::kNone:
        break;
    case ProblemCode::kFileOpen:
        return WithError(L"ファイルを開けません", p.m_SystemError);
    case ProblemCode::kFileSize:
        return WithError(L"ファイルの大きさがわかりません", p.m_SystemError);
    case ProblemCode::kFileTooLarge:
        // m_Value is the size limit in bytes here. The division drops any remainder: 67108864
        // bytes shows as 64, and so would anything up to one byte short of 65 MiB.
        return L"ファイルが " + GroupedNumber(p.m_Value / (1024 * 1024)) + L" MiB を超えています。";
    case ProblemCode::kFileRead:
        return WithError(L"ファイルを読めません", p.m_SystemError);
    case ProblemCode::kFileWrite:
        return WithError(L"ファイルに書き込めません", p.m_SystemError);
    case ProblemCode::kFolderCreate:
        // m_File is the folder that could not be made, so the reason has to name it itself.
        return WithError(L"フォルダー「" + p.m_File + L"」を作れません", p.m_SystemError);
    case ProblemCode::kIsFolder:
        return L"ファイルではなくフォルダーです。";
    case ProblemCode::kNotChapterFile:
        return L"チャプターファイルではありません "
               L"(「[Settings]」セクションの「Count」がありません)。";
    case ProblemCode::kChapterFileFull:
        // m_Value is a number of chapters here, the limit and not the count reached, as it is for
        // kTooManyChapters.
        return L"チャプターが " + GroupedNumber(p.m_Value) +
               L" 個を超えるか、ファイルが大きくなりすぎるため保存できません。";
    case ProblemCode::kNotAList:
        return L"チャプターリストではありません。";
    case ProblemCode::kNoChapters:
        return L"チャプターがありません。";
    case ProblemCode::kTooManyChapters:
        return L"チャプターが " + GroupedNumber(p.m_Value) + L" 個を超えています。";
    case ProblemCode::kBadTime:
        return L"時刻を読めません。";
    case ProblemCode::kTimeTooLate:
        // The limit is the largest 32-bit unsigned value, passed through TimeText so that it reads
        // like the other times in these messages.
        return L"時刻が " + TimeText(0xFFFFFFFFu) + L" を超えています。";
    case ProblemCode::kOgmBadLine:
        return L"OGM のチャプターの行ではありません。";
    case ProblemCode::kOgmDuplicateName:
        return L"同じ番号の名前が前にもあります。";
    case ProblemCode::kOgmDuplicateTime:
        return L"同じ番号の時刻が前にもあります。";
    case ProblemCode::kOgmNameWithoutTime:
        return L"この名前と同じ番号の時刻がありません。";
    case ProblemCode::kFfMetadataNoHeader:
        return L"ffmetadata の見出し「;FFMETADATA1」がありません。";
    case ProblemCode::kFfMetadataNoStart:
        return L"この「[CHAPTER]」に「START」がありません。";
    case ProblemCode::kFfMetadataBadTimebase:
        return L"「TIMEBASE」を読めません。";
    case ProblemCode::kXmlMalformed:
        return L"XML が正しくありません。";
    case ProblemCode::kXmlDtd:
        return L"DTD (文書型宣言) を含む XML は読みません。";
    case ProblemCode::kXmlTruncated:
        return L"XML が途中で終わっています。";
    case ProblemCode::kXmlNoTimeStart:
        return L"「ChapterTimeStart」がありません。";
    case ProblemCode::kXmlReaderMissing:
        return L"XML を読む部品「xmllite.dll」を使えません。";
    case ProblemCode::kRecordingOpen:
        return WithError(Recording(p) + L"を開けません", p.m_SystemError);
    case ProblemCode::kRecordingIsFolder:
        return Recording(p) + L"はファイルではなくフォルダーです。";
    case ProblemCode::kRecordingInUse:
        return Recording(p) + L"はほかのプログラムが使用中のため読めません。" +
               L"録画が終わってから、もう一度お試しください。";
    case ProblemCode::kClockUnreadable:
        return Recording(p) + L"の時刻をたどれません。";
    case ProblemCode::kClockGaveUp:
        return Recording(p) + L"の時刻を最後まで読み取れなかったため、中断しました。";
    case ProblemCode::kBeyondEnd:
        // m_Time is the chapter's time and m_EndTime the recording's length.
        return L"チャプターの時刻 " + TimeText(p.m_Time) + L" が" + Recording(p) + L"の長さ " +
               TimeText(p.m_EndTime) + L" を超えています。";
    case ProblemCode::kNoKnownPoints:
        return Recording(p) +
               L"から時刻を読み取れず、位置の分かっている時刻もないため、チャプターの位置を決められ"
               L"ません。";
    case ProblemCode::kKnownPointsFall:
        // The same two fields hold the times of two chapters here, the pair whose positions are
        // out of order; m_EndTime is no length in this case.
        return L"位置の分かっているチャプター " + TimeText(p.m_Time) + L" と " +
               TimeText(p.m_EndTime) + L" の位置が時刻の順に並んでいないため、" +
               Recording(p) + L"でのチャプターの位置を決められません。";
    case ProblemCode::kCancelled:
        return L"中止しました。";
    // The console exporter's alone: the dialogs ask before they replace a file.
    case ProblemCode::kOutputIsInput:
    case ProblemCode::kOutputIsRecording:
    case ProblemCode::kOutputIsChapterFile:
    case ProblemCode::kOutputIsOther:
        break;
    }
    // Reached for kNone, for the output codes above and for a value outside the enumeration, so
    // the result is never empty.
    return L"原因不明の問題が起きました。";
}

}  // namespace

std::wstring ProblemText(const CProblem &problem) { return Where(problem) + Reason(problem); }

std::wstring SaveFailedMessage(const CProblem &problem) {
    std::wstring text = L"チャプターを保存できませんでした。\r\n" + problem.m_File;
    // A failed write without a system error has nothing to add to the headline, so the text stops
    // at the path. Every other code gets its reason even when m_SystemError is 0.
    if (problem.m_SystemError != 0 || problem.m_Code != ProblemCode::kFileWrite)
        text += L"\r\n" + ProblemText(problem);
    return text;
}

namespace {

// Shared by the two messages about an unreadable chapter file. It has no line break at either end:
// ReadFailedMessage runs it on after its last sentence, SaveRefusedMessage starts a new line for
// it.
const wchar_t kWhatToDo[] =
    L"ほかのプログラムがファイルを使用していれば閉じ、大きすぎるファイルは"
    L"「Chapter」フォルダーの外へ移してから、このダイアログを開き直してください。";

}  // namespace

std::wstring ReadFailedMessage(const std::wstring &path, const CProblem &problem) {
    return L"チャプターファイルを読み込めませんでした。\r\n" + path + L"\r\n" +
           ProblemText(problem) +
           L"\r\nファイルのチャプターは一覧になく、このダイアログでは保存できません。" + kWhatToDo;
}

// problem is the one met when the chapter file was read, not one of the save, which was not
// attempted. The caller therefore has to keep it from the load until the user saves.
std::wstring SaveRefusedMessage(const std::wstring &path, const CProblem &problem) {
    return L"チャプターを保存しませんでした。\r\n" + path + L"\r\n" +
           L"このダイアログはチャプターファイルを読み込めなかったため、"
           L"保存するとファイルのチャプターが失われます。\r\n" +
           ProblemText(problem) + L"\r\n" + kWhatToDo;
}

std::wstring BadListNameMessage(const std::wstring &name) {
    return L"ファイル名として使えない名前があります。\r\n" + name;
}

std::wstring TooManyListNamesMessage() {
    return L"探すファイル名は" + std::to_wstring(kMaxListNames) + L"個までです。";
}

std::wstring LongSkipTitleMessage(const std::wstring &title) {
    // Only the first 40 units of the title are shown, which keeps a very long one from swelling
    // the box. A shorter title appears whole.
    return L"スキップするタイトルが長すぎます (" + std::to_wstring(kMaxSkipTitleUnits) +
           L"文字まで)。\r\n" + title.substr(0, 40);
}

std::wstring TooManySkipTitlesMessage() {
    return L"スキップするタイトルは" + std::to_wstring(kMaxSkipTitles) + L"個までです。";
}

// The path comes from problem.m_File, as in SaveFailedMessage, so the caller must have filled it
// in; the messages with a path parameter do not depend on it for their path line.
std::wstring SettingsSaveFailedMessage(const CProblem &problem) {
    return L"設定を保存できませんでした。\r\n" + problem.m_File + L"\r\n" + ProblemText(problem);
}

std::wstring CopyFailedMessage() { return L"チャプターをクリップボードにコピーできませんでした。"; }

std::wstring ExportFailedMessage(const std::wstring &path) {
    return L"チャプターをエクスポートできませんでした。\r\n" + path;
}

std::wstring ImportFailedMessage(const std::wstring &listPath, const CProblem &problem) {
    return L"チャプターをインポートできませんでした。\r\n" + listPath + L"\r\n" +
           ProblemText(problem);
}

std::wstring NothingImportedMessage(const std::wstring &listPath, size_t count) {
    return L"追加したチャプターはありません。\r\n" + listPath + L"\r\n" + L"このリストの " +
           GroupedNumber(count) + L" 個のチャプターは、すべて一覧にあります。";
}

std::wstring PickupNotSavedMessage(const std::wstring &chapterFile, const CProblem &problem) {
    return L"録画ファイルの横にあるチャプターリストを読み込みましたが、チャプターを保存できませんでした。\r\n" +
           chapterFile + L"\r\n" + ProblemText(problem) +
           L"\r\n保存できるようになれば、あらためて取り込みます。";
}

std::wstring PickupLeftOutMessage(const std::wstring &listPath, const std::wstring &chapterFile) {
    return L"録画ファイルの横にあるチャプターリストが更新されましたが、取り込みませんでした。\r\n" +
           listPath + L"\r\n" +
           L"以前に取り込んだチャプターがその後に編集されているため、チャプターファイルはそのままにしています。\r\n" +
           chapterFile;
}

std::wstring PickupFailedMessage(const std::wstring &listPath, const CProblem &problem) {
    return L"録画ファイルの横にあるチャプターリストを取り込めませんでした。\r\n" + listPath +
           L"\r\n" + ProblemText(problem);
}
