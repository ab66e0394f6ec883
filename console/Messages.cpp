/*
 * Turns problem codes, system error numbers and counts into finished text for the console
 * programs, in Japanese or English. A failure goes through FailureLine, which names the failed
 * step and its file, then adds what ProblemText joins together: the place from Where and the cause
 * from Reason. Reason looks first in a table of fixed sentences and only then builds the ones that
 * carry numbers, times or names. The functions here return strings and write nothing, and their
 * tables are constant, so they can be called in any order. Apart from UserLanguage, which asks the
 * system, each takes the language from its caller, so one language can hold for a whole run.
 */
#include "Messages.h"

#include "chapter/ChapterTime.h"

namespace {

// The one test behind each choice of wording: whatever is not Japanese falls to English, so a
// third Language value would read as English until the callers below learn of it.
bool Japanese(Language language) { return language == Language::kJapanese; }

// The errors a file gives most, in words a user knows; the number for the
// rest. The system's own texts come in the system's language, not always
// the user's.
std::wstring SystemErrorText(DWORD error, Language language) {
    // Searched from the top by SystemErrorText. A code without a row still gets a message, with
    // its number alone, so a row is needed only where a plain sentence helps the user.
    static const struct {
        DWORD m_Error;
        const wchar_t *m_Japanese;
        const wchar_t *m_English;
    } kErrors[] = {
        {ERROR_FILE_NOT_FOUND, L"ファイルが見つかりません", L"the file does not exist"},
        {ERROR_PATH_NOT_FOUND, L"フォルダーが見つかりません", L"the folder does not exist"},
        {ERROR_ACCESS_DENIED, L"アクセスが拒否されました", L"access is denied"},
        {ERROR_SHARING_VIOLATION, L"ほかのプログラムが使用しています",
         L"another program is using it"},
        {ERROR_LOCK_VIOLATION, L"ほかのプログラムが使用しています", L"another program is using it"},
        {ERROR_WRITE_PROTECT, L"書き込みが禁止されています", L"the medium is write-protected"},
        {ERROR_HANDLE_DISK_FULL, L"ディスクがいっぱいです", L"the disk is full"},
        {ERROR_DISK_FULL, L"ディスクがいっぱいです", L"the disk is full"},
        {ERROR_INVALID_NAME, L"名前が正しくありません", L"the name is not valid"},
        {ERROR_FILENAME_EXCED_RANGE, L"名前が長すぎます", L"the name is too long"},
    };
    // Built before the search because both outcomes use it: error 5 gives "access is denied (error
    // 5)", while an unlisted 1234 gives "system error 1234".
    const std::wstring number =
        (Japanese(language) ? L"エラー " : L"error ") + std::to_wstring(error);
    // Some codes share a sentence, such as the two for a full disk; the number in parentheses
    // still tells them apart.
    for (const auto &entry : kErrors)
        if (entry.m_Error == error)
            return std::wstring(Japanese(language) ? entry.m_Japanese : entry.m_English) + L" (" +
                   number + L")";
    // The number text already holds the word for "error", so only the word for "system" goes
    // before it.
    return Japanese(language) ? L"システムの" + number : L"system " + number;
}

// The text goes between the marks unchanged. The Japanese brackets join directly to the words
// around them, while English callers put their own space before the opening quote.
std::wstring Quoted(const std::wstring &text, Language language) {
    return Japanese(language) ? L"「" + text + L"」" : L"\"" + text + L"\"";
}

// An error of 0 stands for no system error recorded: the sentence then stays as it is, with no
// colon after it and no "error 0".
std::wstring WithError(const std::wstring &what, DWORD error, Language language) {
    return error == 0 ? what : what + L": " + SystemErrorText(error, language);
}

// Gives the place as a prefix that ends in a colon and a space, or an empty string, so that
// ProblemText can put it before any reason without a separator of its own.
std::wstring Where(const CProblem &p, Language language) {
    const std::wstring line = std::to_wstring(p.m_Line), column = std::to_wstring(p.m_Column);
    if (p.m_Line != 0 && p.m_Column != 0)
        return Japanese(language) ? L"XML の " + line + L" 行 " + column + L" 列: "
                                  : L"XML line " + line + L", column " + column + L": ";
    if (p.m_Line != 0) return Japanese(language) ? line + L" 行目: " : L"line " + line + L": ";
    return std::wstring();
}

// One sentence in both languages. The pointers are to string literals, which last as long as the
// program, so copies of this struct need no care about ownership.
struct CReason {
    const wchar_t *m_Japanese;
    const wchar_t *m_English;
};

// Reasons that carry no fact but the place.
bool PlainReason(ProblemCode code, CReason &reason) {
    // A code belongs either here or in the switch of Reason. This table is asked first, so a case
    // in the switch for a code listed here would not be reached.
    static const struct {
        ProblemCode m_Code;
        CReason m_Reason;
    } kPlain[] = {
        {ProblemCode::kNotChapterFile,
         {L"チャプターファイルではありません (「[Settings]」セクションの「Count」がありません)",
          L"not a chapter file (no [Settings] section with a Count)"}},
        {ProblemCode::kIsFolder, {L"ファイルではなくフォルダーです", L"a folder, not a file"}},
        {ProblemCode::kNotAList, {L"チャプターリストではありません", L"not a chapter list"}},
        {ProblemCode::kNoChapters, {L"チャプターがありません", L"no chapters"}},
        {ProblemCode::kBadTime, {L"時刻を読めません", L"the time cannot be read"}},
        {ProblemCode::kOgmBadLine,
         {L"OGM のチャプターの行ではありません", L"not a line of OGM chapters"}},
        {ProblemCode::kOgmDuplicateName,
         {L"同じ番号の名前が前にもあります", L"a name of the same number stands before"}},
        {ProblemCode::kOgmDuplicateTime,
         {L"同じ番号の時刻が前にもあります", L"a time of the same number stands before"}},
        {ProblemCode::kOgmNameWithoutTime,
         {L"この名前と同じ番号の時刻がありません", L"no time has this name's number"}},
        {ProblemCode::kFfMetadataNoHeader,
         {L"ffmetadata の見出し「;FFMETADATA1」がありません",
          L"no ffmetadata header \";FFMETADATA1\""}},
        {ProblemCode::kFfMetadataNoStart,
         {L"この「[CHAPTER]」に「START」がありません", L"this [CHAPTER] has no START"}},
        {ProblemCode::kFfMetadataBadTimebase,
         {L"「TIMEBASE」を読めません", L"the TIMEBASE cannot be read"}},
        {ProblemCode::kXmlMalformed, {L"XML が正しくありません", L"malformed XML"}},
        {ProblemCode::kXmlDtd,
         {L"DTD (文書型宣言) を含む XML は読みません",
          L"XML with a DTD (document type declaration) is not read"}},
        {ProblemCode::kXmlTruncated, {L"XML が途中で終わっています", L"the XML is cut short"}},
        {ProblemCode::kXmlNoTimeStart,
         {L"「ChapterTimeStart」がありません", L"no ChapterTimeStart"}},
        {ProblemCode::kXmlReaderMissing,
         {L"XML を読む部品「xmllite.dll」を使えません",
          L"the XML reader (xmllite.dll) cannot be used"}},
        {ProblemCode::kCancelled, {L"中止しました", L"stopped"}},
        {ProblemCode::kOutputIsInput,
         {L"書き出すチャプターファイルそのものです", L"it is the chapter file being exported"}},
        {ProblemCode::kOutputIsRecording,
         {L"録画ファイルのようです (置き換えるときは -y を指定してください)",
          L"it looks like a recording (give -y to replace it)"}},
        {ProblemCode::kOutputIsChapterFile,
         {L"チャプターファイルのようです (置き換えるときは -y を指定してください)",
          L"it looks like a chapter file (give -y to replace it)"}},
        {ProblemCode::kOutputIsOther,
         {L"チャプターリストでも空のファイルでもありません (置き換えるときは -y "
          L"を指定してください)",
          L"it is neither a chapter list nor empty (give -y to replace it)"}},
    };
    for (const auto &entry : kPlain) {
        if (entry.m_Code != code) continue;
        reason = entry.m_Reason;
        return true;
    }
    // The caller's reason is left unset here, so its pointers may be read only after a return of
    // true.
    return false;
}

// Gives the cause without the place. Which fields of the problem count depends on its code:
// m_Value, m_File, m_Time and m_EndTime are each read only in the cases that need them.
std::wstring Reason(const CProblem &p, Language l) {
    const bool ja = Japanese(l);
    CReason plain;
    if (PlainReason(p.m_Code, plain)) return ja ? plain.m_Japanese : plain.m_English;
    // Built ahead of the switch because many cases use it, but it has a meaning only where m_File
    // names the recording; for kFolderCreate the same field holds the folder.
    const std::wstring recording =
        ja ? L"録画ファイル「" + p.m_File + L"」" : L"the recording \"" + p.m_File + L"\"";
    switch (p.m_Code) {
    case ProblemCode::kFileOpen:
        return WithError(ja ? L"ファイルを開けません" : L"cannot open the file", p.m_SystemError,
                         l);
    case ProblemCode::kFileSize:
        return WithError(ja ? L"ファイルの大きさがわかりません" : L"cannot find the file's size",
                         p.m_SystemError, l);
    // m_Value is the limit that was passed, not the size of the file. Japanese text shows it
    // through GroupedNumber, English text as plain digits.
    case ProblemCode::kFileTooLarge:
        return ja ? L"ファイルが " + GroupedNumber(p.m_Value) + L" バイトを超えています"
                  : L"larger than " + std::to_wstring(p.m_Value) + L" bytes, the most it may hold";
    case ProblemCode::kFileRead:
        return WithError(ja ? L"ファイルを読めません" : L"cannot read the file", p.m_SystemError,
                         l);
    case ProblemCode::kFileWrite:
        return WithError(ja ? L"ファイルに書き込めません" : L"cannot write the file",
                         p.m_SystemError, l);
    case ProblemCode::kFolderCreate:
        return WithError(ja ? L"フォルダー" + Quoted(p.m_File, l) + L"を作れません"
                            : L"cannot create the folder " + Quoted(p.m_File, l),
                         p.m_SystemError, l);
    // One code stands for two limits, the number of chapters and the size in bytes, so the
    // sentence names both; m_Value carries only the number of chapters.
    case ProblemCode::kChapterFileFull:
        return ja ? L"チャプターが " + GroupedNumber(p.m_Value) +
                        L" 個を超えるか、チャプターファイルに収まる大きさを超えています"
                  : L"more than " + std::to_wstring(p.m_Value) +
                        L" chapters or more bytes than a chapter file may hold";
    case ProblemCode::kTooManyChapters:
        return ja ? L"チャプターが " + GroupedNumber(p.m_Value) + L" 個を超えています"
                  : L"more than " + std::to_wstring(p.m_Value) + L" chapters";
    // The limit shown is the largest unsigned 32-bit value, put through TimeText so that it reads
    // like the other times in these messages.
    case ProblemCode::kTimeTooLate:
        return ja ? L"時刻が " + TimeText(0xFFFFFFFFu) + L" を超えています"
                  : L"a time past " + TimeText(0xFFFFFFFFu);
    case ProblemCode::kRecordingOpen:
        return WithError(ja ? recording + L"を開けません" : L"cannot open " + recording,
                         p.m_SystemError, l);
    case ProblemCode::kRecordingIsFolder:
        return ja ? recording + L"はファイルではなくフォルダーです"
                  : recording + L" is a folder, not a file";
    case ProblemCode::kRecordingInUse:
        return ja ? recording +
                        L"はほかのプログラムが使用中のため読めません。録画が終わってから、もう一度"
                        L"お試しください"
                  : recording +
                        L" is in use by another program and cannot be read: try again once the "
                        L"recording has ended";
    case ProblemCode::kClockUnreadable:
        return ja ? recording + L"の時刻をたどれません"
                  : L"the clock of " + recording + L" cannot be followed";
    case ProblemCode::kClockGaveUp:
        return ja ? recording + L"の時刻を最後まで読み取れなかったため、中断しました"
                  : L"reading the clock of " + recording + L" gave up before the end";
    // Here m_Time is the chapter's time and m_EndTime the end of the recording, which the chapter
    // lies past.
    case ProblemCode::kBeyondEnd:
        return ja ? L"チャプターの時刻 " + TimeText(p.m_Time) + L" が" + recording + L"の長さ " +
                        TimeText(p.m_EndTime) + L" を超えています"
                  : L"the chapter time " + TimeText(p.m_Time) + L" lies past the end of " +
                        recording + L" at " + TimeText(p.m_EndTime);
    case ProblemCode::kNoKnownPoints:
        return ja ? recording +
                        L"から時刻を読み取れず、位置の分かっている時刻もないため、チャプターの位置"
                        L"を決められません"
                  : L"no clock in " + recording +
                        L" and no chapter of known position to interpolate through";
    // The same two fields mean something else here: the times of two chapters whose positions do
    // not follow the order of their times.
    case ProblemCode::kKnownPointsFall:
        return ja ? L"位置の分かっているチャプター " + TimeText(p.m_Time) + L" と " +
                        TimeText(p.m_EndTime) +
                        L" の位置が時刻の順に並んでいないため、" + recording +
                        L"でのチャプターの位置を決められません"
                  : L"the chapters of known position at " + TimeText(p.m_Time) + L" and " +
                        TimeText(p.m_EndTime) + L" do not lie in the order of their times in " +
                        recording + L", so no position can be interpolated";
    // Reached by kNone and by a code that has neither a row in kPlain nor a case above. A new
    // ProblemCode compiles without either but then reads as "an unknown problem".
    default:
        break;
    }
    return ja ? L"原因不明の問題が起きました" : L"an unknown problem";
}

}  // namespace

// Only the primary language is compared, so the region does not matter: 0x0411 is cut down to
// 0x11, which is LANG_JAPANESE.
Language UserLanguage() {
    return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE ? Language::kJapanese
                                                                        : Language::kEnglish;
}

std::wstring ProblemText(const CProblem &problem, Language language) {
    return Where(problem, language) + Reason(problem, language);
}

// For kCannotReadChapterFile with kFileOpen and error 2, the text after the program's name is:
// cannot read chapter file "a": cannot open the file: the file does not exist (error 2). With
// kFileRead and error 5 the middle part drops out: cannot read chapter file "a": access is denied
// (error 5).
std::wstring FailureLine(const wchar_t *program, ConsoleLine what, const std::wstring &file,
                         const CProblem &problem, Language language) {
    // m_Said: the problem that the head says already, whose reason would
    // only say it again ("cannot read ...: cannot read the file: ..."); its
    // system error is said alone.
    static const struct {
        // The Japanese wording is in two parts because the file name stands between the noun and
        // the verb; the English wording comes whole before the name. Rows with kNone have a head
        // that repeats no reason, so a real problem keeps its full text there.
        ConsoleLine m_Line;
        const wchar_t *m_JapaneseWhat;
        const wchar_t *m_JapaneseVerb;
        const wchar_t *m_English;
        ProblemCode m_Said;
    } kLines[] = {
        {ConsoleLine::kCannotReadChapterFile, L"チャプターファイル", L"を読めません",
         L"cannot read chapter file", ProblemCode::kFileRead},
        {ConsoleLine::kCannotWriteOutput, L"出力ファイル", L"に書き込めません",
         L"cannot write output file", ProblemCode::kFileWrite},
        {ConsoleLine::kCannotImportList, L"チャプターリスト", L"をインポートできません",
         L"cannot import chapter list", ProblemCode::kNone},
        {ConsoleLine::kCannotWriteChapterFile, L"チャプターファイル", L"に書き込めません",
         L"cannot write chapter file", ProblemCode::kFileWrite},
        {ConsoleLine::kWillNotReplaceOutput, L"出力ファイル", L"は置き換えません",
         L"will not replace output file", ProblemCode::kNone},
    };
    // The full text is the starting value and is replaced only if the head says the same. A
    // ConsoleLine without a row would leave the head empty, so each new value needs one in kLines.
    std::wstring head, reason = ProblemText(problem, language);
    for (const auto &entry : kLines) {
        if (entry.m_Line != what) continue;
        // The parentheses in the English branch matter: they make a std::wstring first, since two
        // plain character pointers cannot be added.
        head = Japanese(language)
                   ? entry.m_JapaneseWhat + Quoted(file, language) + entry.m_JapaneseVerb
                   : entry.m_English + (L" " + Quoted(file, language));
        // The replacement drops the place as well as the sentence. With a system error of 0
        // nothing is left to add, and the reason becomes empty.
        if (problem.m_Code == entry.m_Said)
            reason = problem.m_SystemError == 0 ? std::wstring()
                                                : SystemErrorText(problem.m_SystemError, language);
    }
    // The separator goes in only with a reason, so a kFileWrite problem without a system error
    // ends after the quoted file name and not in a loose colon.
    return std::wstring(program) + L": " + head + (reason.empty() ? L"" : L": " + reason) + L"\n";
}

// Ends in a line break because the programs put their usage text straight after it in the same
// string; the wrong name is shown as the user typed it.
std::wstring UnknownFormatLine(const wchar_t *program, const std::wstring &name,
                               Language language) {
    return std::wstring(program) + L": " +
           (Japanese(language) ? L"形式" + Quoted(name, language) + L"には対応していません"
                               : L"unknown format " + Quoted(name, language)) +
           L"\n";
}

// Also followed directly by the usage text, so the line break at its end has to stay.
std::wstring UnknownOptionLine(const wchar_t *program, const std::wstring &option,
                               Language language) {
    return std::wstring(program) + L": " +
           (Japanese(language) ? L"オプション" + Quoted(option, language) + L"には対応していません"
                               : L"unknown option " + Quoted(option, language)) +
           L"\n";
}

std::wstring OutOfMemoryLine(const wchar_t *program, Language language) {
    return std::wstring(program) + L": " +
           (Japanese(language) ? L"メモリが足りません" : L"out of memory") + L"\n";
}

// The placeholders are the readme's, in both languages.
std::wstring ExportUsage(Language language) {
    // The options and the order of arguments named here are the ones the exporter's ParseArguments
    // accepts, so a change there needs a change in both languages here.
    if (Japanese(language))
        return L"使い方: Tavrel_ChapterExport [-y] FORMAT CHAPTER_FILE OUTPUT_FILE\n"
               L"チャプターファイル CHAPTER_FILE のチャプターを、"
               L"FORMAT の形式で OUTPUT_FILE に書き出します。"
               L"FORMAT は ogm、ffmetadata、matroska、text のいずれかです"
               L" (大文字と小文字は区別しません)。"
               L"OUTPUT_FILE を「-」にすると標準出力に書き出します。\n"
               L"OUTPUT_FILE がすでにあるときは、"
               L"それがチャプターリストか空のファイルのときだけ置き換えます。"
               L"-y (--overwrite) を指定すると、"
               L"CHAPTER_FILE 以外のどのファイルも置き換えます。\n";
    return L"usage: Tavrel_ChapterExport [-y] FORMAT CHAPTER_FILE OUTPUT_FILE\n"
           L"Writes the chapters of the chapter file CHAPTER_FILE to OUTPUT_FILE as a list of "
           L"FORMAT: ogm, ffmetadata, matroska or text (in any letter case). An OUTPUT_FILE of - "
           L"writes to standard output.\n"
           L"An OUTPUT_FILE there already is replaced only when it is a chapter list or empty; "
           L"-y (--overwrite) replaces any file but CHAPTER_FILE itself.\n";
}

std::wstring ImportUsage(Language language) {
    // --format is shown first because the importer's ParseArguments looks for it only as the first
    // argument; the three paths follow in fixed order.
    if (Japanese(language))
        return L"使い方: Tavrel_ChapterImport [--format FORMAT] CHAPTER_LIST RECORDING "
               L"CHAPTER_FILE\n"
               L"チャプターリスト CHAPTER_LIST のチャプターを、"
               L"録画ファイル RECORDING の中の位置を求めて、"
               L"チャプターファイル CHAPTER_FILE に追加します。"
               L"FORMAT は ogm、ffmetadata、matroska、text のいずれかです"
               L" (大文字と小文字は区別しません)。"
               L"省略するとリストの内容から判断します。\n";
    return L"usage: Tavrel_ChapterImport [--format FORMAT] CHAPTER_LIST RECORDING CHAPTER_FILE\n"
           L"Adds the chapters of the list CHAPTER_LIST to the chapter file CHAPTER_FILE, their "
           L"positions found in the recording RECORDING. FORMAT is one of ogm, ffmetadata, "
           L"matroska, text (in any letter case; found from the list when not given).\n";
}

std::wstring ImportSummary(size_t added, size_t listed, size_t holds, const std::wstring &recording,
                           bool fromClock, Language language) {
    // added must not be larger than listed, as the unsigned subtraction would wrap to a huge
    // number. With 10 listed and 7 added, the summary says that 3 were there already. holds is
    // separate from both: it counts the whole chapter file, chapters saved by others included.
    const std::wstring a = std::to_wstring(added), l = std::to_wstring(listed),
                       there = std::to_wstring(listed - added), h = std::to_wstring(holds),
                       quoted = Quoted(recording, language);
    if (Japanese(language))
        return L"リストのチャプター " + l + L" 個のうち " + a + L" 個を追加しました (" + there +
               L" 個はすでにありました)。チャプターファイルには " + h +
               L" 個のチャプターがあります。位置は録画ファイル" + quoted +
               (fromClock ? L"の時刻から求めました。"
                          : L"の時刻を読めないため、チャプターファイルのチャプターから補間しました"
                            L"。") +
               L"\n";
    // fromClock chooses only the closing words on how the positions were found; the counts read
    // the same either way.
    return a + L" of the list's " + l + L" chapters added; " + there +
           L" were there already; the chapter file now holds " + h + L"; positions " +
           (fromClock ? L"from the clock of the recording " + quoted
                      : L"by interpolation through the chapters in the chapter file, as the "
                        L"recording " +
                            quoted + L" has no clock") +
           L"\n";
}

std::wstring ProgressText(ULONGLONG done, ULONGLONG total, Language language) {
    // A total of 0 is tested first, which avoids a division by zero and shows 0%. Otherwise the
    // division rounds down, so 3999 of 4000 gives 99 and 100 appears only when done has reached
    // total; a done beyond total is held at 100. The product fits in 64 bits while done is below
    // about 1.8e17.
    const ULONGLONG percent = total == 0 ? 0 : (done >= total ? 100 : done * 100 / total);
    // Has no line break at its end, so that a console can write the next percentage over the same
    // line.
    return (Japanese(language) ? L"録画ファイルを読んでいます: " : L"reading the recording: ") +
           std::to_wstring(percent) + L"%";
}
