/*
 * Reads a chapter list in one of four forms (OGM lines, ffmetadata, Matroska XML, or times and
 * titles parted by tabs) into times in milliseconds with their titles. ReadChapterList loads a
 * file and passes its bytes to ParseChapterList, which decodes them, detects the form when the
 * caller names none, and runs the one parser for it. The parsers fill a shared CListBuilder, which
 * holds the limit on the count. The line-based parsers work on the decoded text, while the XML
 * parser gets the raw bytes. A failure comes back as false with a Japanese reason, and the
 * caller's list is replaced only after a whole successful parse.
 */
#include "chapter/ChapterList.h"

#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "chapter/ChapterData.h"
#include "chapter/ChapterExport.h"
#include "chapter/ChapterFile.h"
#include "win/Resource.h"

namespace {

// A view into a string held elsewhere: whatever is kept beyond the parse must be copied into a
// wstring.
typedef std::wstring_view Text;

const UINT kJapaneseCodePage = 932;

// ---------------------------------------------------------------- reasons

const wchar_t kNotAList[] = L"チャプターリストではありません。";
const wchar_t kNoChapters[] = L"チャプターがありません。";
const wchar_t kTooMany[] = L"チャプターが 100,000 個を超えています。";
const wchar_t kBadTime[] = L"時刻を読めません。";
const wchar_t kLateTime[] = L"時刻が 4,294,967,295 ミリ秒を超えています。";

std::wstring AtLine(size_t line, const std::wstring &what) {
    return std::to_wstring(line) + L" 行目: " + what;
}

std::wstring AtXml(UINT line, UINT column, const std::wstring &what) {
    return L"XML の " + std::to_wstring(line) + L" 行 " + std::to_wstring(column) + L" 列: " + what;
}

// ---------------------------------------------------------------- titles and times

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Cuts spaces and tabs only, and returns a view into the same characters, so the result lives no
// longer than the text behind it.
Text Trimmed(Text text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// substr clamps the count to the text, so a text shorter than the prefix compares unequal without
// a length check.
bool StartsWith(Text text, Text prefix) { return text.substr(0, prefix.size()) == prefix; }

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// As the chapter file keeps a title: each line break one space, and no more
// than kMaxTitleUnits units.
std::wstring ListedTitle(Text raw) {
    std::wstring title;
    title.reserve(raw.size() < kMaxTitleUnits ? raw.size() : kMaxTitleUnits);
    for (size_t i = 0; i < raw.size() && title.size() < kMaxTitleUnits; ++i) {
        // Steps onto the LF of a CR LF, so the pair gives a single space: "a\r\nb" becomes "a b",
        // not "a  b".
        if (raw[i] == L'\r' && i + 1 < raw.size() && raw[i + 1] == L'\n') ++i;
        title.push_back(raw[i] == L'\r' || raw[i] == L'\n' ? L' ' : raw[i]);
    }
    return title;
}

// kTimeLate is a well-formed time that does not fit 32 bits of milliseconds. It is kept apart from
// kTimeBad for the message, and because Detect still takes such a line for a text list.
enum TimeResult { kTimeOk, kTimeBad, kTimeLate };

// The largest DWORD, which as a clock time is 1193:02:47.295.
const ULONGLONG kMaxTime = 0xFFFFFFFFull;

// Reads at least one digit and at most maxDigits, stopping at the first
// other character; values past kMaxTime are held at kMaxTime + 1, so that
// any count of hour digits can be read without wrapping.
bool ReadNumber(Text text, size_t &pos, size_t maxDigits, ULONGLONG &value) {
    const size_t start = pos;
    // Without a digit at pos the result is false, with value 0 and pos unmoved.
    value = 0;
    while (pos < text.size() && IsDigit(text[pos]) && pos - start < maxDigits) {
        value = value * 10 + (text[pos] - L'0');
        // The held value times ten plus a digit is far below 64 bits and again above kMaxTime, so
        // once the limit is passed the value stays at kMaxTime + 1 for the remaining digits.
        if (value > kMaxTime) value = kMaxTime + 1;
        ++pos;
    }
    return pos > start;
}

// "H:MM:SS" with a fraction of 1 to 9 digits or none: hours of any number
// of digits, minutes and seconds of one or two below 60. The fraction is
// cut to whole milliseconds.
TimeResult ParseClock(Text text, DWORD &ms) {
    // Walks the text once with pos and accepts it only if nothing is left over, so callers trim
    // first. "1:02:03.5" gives 3600000 + 120000 + 3000 + 500 = 3723500. ms is written only for
    // kTimeOk.
    size_t pos = 0;
    ULONGLONG hours, minutes, seconds, fraction = 0;
    // The order of the tests matters: the end of the text is ruled out before text[pos++] reads
    // and passes the colon.
    if (!ReadNumber(text, pos, text.size(), hours) || pos >= text.size() || text[pos++] != L':')
        return kTimeBad;
    if (!ReadNumber(text, pos, 2, minutes) || minutes > 59 || pos >= text.size() ||
        text[pos++] != L':')
        return kTimeBad;
    if (!ReadNumber(text, pos, 2, seconds) || seconds > 59) return kTimeBad;
    if (pos < text.size()) {
        // A third digit of the seconds also ends up here and is refused, since ReadNumber stopped
        // after two. "1:02:03." fails in the next test for want of a digit.
        if (text[pos++] != L'.') return kTimeBad;
        const size_t start = pos;
        if (!ReadNumber(text, pos, 9, fraction) || pos < text.size()) return kTimeBad;
        // At most one of the two loops does anything. "5" is one digit and is multiplied twice to
        // 500; "123456789" is divided six times to 123, which cuts and does not round.
        for (size_t digits = pos - start; digits < 3; ++digits) fraction *= 10;
        for (size_t digits = pos - start; digits > 3; --digits) fraction /= 10;
    }
    // Cannot wrap: hours are at most 4,294,967,296 here, which times 3600000 is about 1.5e16.
    const ULONGLONG total = hours * 3600000ull + minutes * 60000ull + seconds * 1000ull + fraction;
    if (hours > kMaxTime || total > kMaxTime) return kTimeLate;
    ms = static_cast<DWORD>(total);
    return kTimeOk;
}

// The chapters found so far, bounded by kMaxChapterCount.
class CListBuilder {
public:
    bool Add(DWORD time, Text rawTitle, std::wstring &reason) {
        // Tested before the push, so a refused chapter leaves the list as it was.
        if (m_Chapters.size() >= kMaxChapterCount) {
            reason = kTooMany;
            return false;
        }
        m_Chapters.push_back(CListedChapter{time, ListedTitle(rawTitle)});
        return true;
    }
    // Needs at least one chapter; ParseTextLines calls it only after an Add that succeeded.
    CListedChapter &Last() { return m_Chapters.back(); }
    size_t Count() const { return m_Chapters.size(); }
    // Open to change because ParseOgmLine fills in titles that come after their times, and
    // ParseChapterList swaps the finished vector out.
    std::vector<CListedChapter> &Chapters() { return m_Chapters; }

private:
    std::vector<CListedChapter> m_Chapters;
};

// ---------------------------------------------------------------- decoding

std::wstring DecodeWith(UINT codePage, DWORD flags, const char *bytes, size_t size, bool &ok) {
    ok = true;
    // MultiByteToWideChar treats a length of zero as an error, so empty input is answered here as
    // an empty text that decoded well.
    if (size == 0) return std::wstring();
    // The first call only measures and the second fills the buffer. With MB_ERR_INVALID_CHARS the
    // measuring call already gives 0 for bytes that are not valid in the code page, and this is
    // how ok tells the encodings apart.
    const int length =
        ::MultiByteToWideChar(codePage, flags, bytes, static_cast<int>(size), nullptr, 0);
    ok = length > 0;
    if (!ok) return std::wstring();
    std::wstring text(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, flags, bytes, static_cast<int>(size), &text[0], length);
    return text;
}

std::wstring DecodeUtf16(const unsigned char *bytes, size_t size, bool bigEndian) {
    // An odd last byte is dropped by the division, so the loop never reads past the end.
    std::wstring text(size / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned first = bytes[2 * i], second = bytes[2 * i + 1];
        // The bytes 42 30 give 0x3042 in little-endian order and 0x4230 in big-endian order.
        text[i] = static_cast<wchar_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
}

// The text of the bytes, without its byte-order mark.
std::wstring DecodeList(const std::string &bytes) {
    const unsigned char *b = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t size = bytes.size();
    bool ok;
    // A mark settles the encoding, so the bytes after it are decoded without the strict flag and a
    // bad sequence does not send the text to the Japanese code page.
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return DecodeWith(CP_UTF8, 0, bytes.data() + 3, size - 3, ok);
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) return DecodeUtf16(b + 2, size - 2, false);
    if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) return DecodeUtf16(b + 2, size - 2, true);
    // Without a mark, strict UTF-8 is tried first, because Japanese text in code page 932 seldom
    // happens to be valid UTF-8, while nearly any bytes would pass as code page 932. Plain ASCII
    // reads the same either way.
    std::wstring text = DecodeWith(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, ok);
    if (ok) return text;
    // ok is not looked at here: a failed decoding gives an empty text, which ParseAs reports as a
    // list without chapters.
    return DecodeWith(kJapaneseCodePage, 0, bytes.data(), size, ok);
}

// ---------------------------------------------------------------- lines

// The lines of a text, ending at CR LF, LF or CR. Where a backslash escapes
// the next character (ffmetadata), an escaped break stays inside the line.
class CLines {
public:
    CLines(const std::wstring &text, bool escapes)
        : m_Text(text),
          m_Escapes(escapes),
          m_Pos(0),
          m_Next(1),
          m_Number(0) {}

    bool Next(Text &line) {
        // A break at the very end of the text therefore adds no empty line after it.
        if (m_Pos >= m_Text.size()) return false;
        m_Number = m_Next;
        const size_t start = m_Pos;
        size_t end = start;
        while (end < m_Text.size() && !IsBreak(m_Text[end])) {
            // Steps over the backslash and the character after it together, so that character
            // cannot end the line. The backslash stays in the line for FindEquals and Unescaped to
            // interpret. One that ends the text has nothing to escape and counts as an ordinary
            // character.
            if (m_Escapes && m_Text[end] == L'\\' && end + 1 < m_Text.size()) {
                if (IsBreak(m_Text[end + 1])) CountBreak(end + 1);
                ++end;
            }
            ++end;
        }
        m_Pos = end;
        if (m_Pos < m_Text.size()) {
            CountBreak(m_Pos);
            if (m_Text[m_Pos] == L'\r' && m_Pos + 1 < m_Text.size() && m_Text[m_Pos + 1] == L'\n')
                ++m_Pos;
            ++m_Pos;
        }
        // The view points into m_Text, not into the temporary, and stays good as long as the
        // string given to the constructor.
        line = Text(m_Text).substr(start, end - start);
        return true;
    }
    // The number of the line that Next gave last, from 1.
    size_t Number() const { return m_Number; }

private:
    static bool IsBreak(wchar_t c) { return c == L'\r' || c == L'\n'; }
    void CountBreak(size_t at) {
        if (!(m_Text[at] == L'\r' && at + 1 < m_Text.size() && m_Text[at + 1] == L'\n')) ++m_Next;
    }

    // A reference, not a copy: the text must outlive this object and the lines taken from it.
    const std::wstring &m_Text;
    bool m_Escapes;
    size_t m_Pos;
    size_t m_Next;
    size_t m_Number;
};

// Trims the text and turns a ParseClock failure into a reason that names the line. ms holds a time
// only when the result is true.
bool TimeAt(Text text, size_t line, DWORD &ms, std::wstring &reason) {
    switch (ParseClock(Trimmed(text), ms)) {
    case kTimeOk:
        return true;
    case kTimeBad:
        reason = AtLine(line, kBadTime);
        return false;
    case kTimeLate:
        break;
    }
    reason = AtLine(line, kLateTime);
    return false;
}

// ---------------------------------------------------------------- ogm

// A number of any length, as the key that pairs a time with its name.
std::wstring NumberKey(Text digits) {
    while (digits.size() > 1 && digits.front() == L'0') digits.remove_prefix(1);
    // "01" and "1" meet under the key "1", and "00" keeps its last zero. Being a string, the key
    // cannot overflow however long the number is.
    return std::wstring(digits);
}

// What is known so far under one number. The time and the name may come in either order, so each
// half waits here for the other.
struct COgmPair {
    size_t m_Chapter = SIZE_MAX;  // index of the time's chapter
    size_t m_NameLine = 0;        // 0: no name yet
    std::wstring m_Name;
};

// Takes CHAPTERnn=time or CHAPTERnnNAME=title. A time adds a chapter at once, so the list follows
// the order of the time lines and not their numbers; a name only fills in a title.
bool ParseOgmLine(Text line, size_t number, CListBuilder &list,
                  std::unordered_map<std::wstring, COgmPair> &pairs, std::wstring &reason) {
    const Text keyword = L"CHAPTER";
    size_t pos = keyword.size();
    while (pos < line.size() && IsDigit(line[pos])) ++pos;
    // Also guards the substr calls below, which would throw if the line were shorter than the
    // keyword.
    if (!StartsWith(line, keyword) || pos == keyword.size()) {
        reason = AtLine(number, L"OGM のチャプターの行ではありません。");
        return false;
    }
    COgmPair &pair = pairs[NumberKey(line.substr(keyword.size(), pos - keyword.size()))];
    const Text rest = line.substr(pos);
    if (StartsWith(rest, L"NAME=")) {
        if (pair.m_NameLine != 0) {
            reason = AtLine(number, L"同じ番号の名前が前にもあります。");
            return false;
        }
        pair.m_NameLine = number;
        pair.m_Name = ListedTitle(rest.substr(5));
        // The time came first and was listed with an empty title, which is replaced now. The pair
        // keeps an index because a pointer would break when the vector grows.
        if (pair.m_Chapter != SIZE_MAX) list.Chapters()[pair.m_Chapter].m_Title = pair.m_Name;
        return true;
    }
    if (rest.empty() || rest[0] != L'=') {
        reason = AtLine(number, L"OGM のチャプターの行ではありません。");
        return false;
    }
    if (pair.m_Chapter != SIZE_MAX) {
        reason = AtLine(number, L"同じ番号の時刻が前にもあります。");
        return false;
    }
    DWORD ms;
    // m_Name is the title if the name line came first, and empty otherwise. A time that never gets
    // a name is accepted and keeps the empty title.
    if (!TimeAt(rest.substr(1), number, ms, reason) || !list.Add(ms, pair.m_Name, reason))
        return false;
    pair.m_Chapter = list.Count() - 1;
    return true;
}

bool ParseOgm(const std::wstring &text, CListBuilder &list, std::wstring &reason) {
    std::unordered_map<std::wstring, COgmPair> pairs;
    CLines lines(text, false);
    Text line;
    while (lines.Next(line)) {
        // Blanks at the end belong to a name.
        while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
        if (!Trimmed(line).empty() && !ParseOgmLine(line, lines.Number(), list, pairs, reason))
            return false;
    }
    // Looks for names that never got a time. Such an entry has a nonzero m_NameLine, since a
    // refused line has already ended the parse, so 0 can mean that none was found. The smallest
    // line is taken because the map has no fixed order.
    size_t orphan = 0;
    for (const auto &entry : pairs) {
        const size_t nameLine = entry.second.m_NameLine;
        if (entry.second.m_Chapter == SIZE_MAX && (orphan == 0 || nameLine < orphan))
            orphan = nameLine;
    }
    if (orphan == 0) return true;
    reason = AtLine(orphan, L"この名前と同じ番号の時刻がありません。");
    return false;
}

// ---------------------------------------------------------------- ffmetadata

// floor(a * b / c) when it fits in 32 bits: the product in four 32-bit
// limbs and a long division by c, so that no step overflows.
bool ScaleDown(ULONGLONG a, ULONGLONG b, DWORD c, DWORD &result) {
    // With a = a1·2^32 + a0 and b likewise, the product is p3·2^64 + (p1 + p2)·2^32 + p0. middle
    // and upper each add a few values below 2^32, with the carry in their high halves, so the sums
    // fit 64 bits.
    const ULONGLONG a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const ULONGLONG p0 = a0 * b0, p1 = a1 * b0, p2 = a0 * b1, p3 = a1 * b1;
    const ULONGLONG middle = (p0 >> 32) + (p1 & 0xFFFFFFFFu) + (p2 & 0xFFFFFFFFu);
    const ULONGLONG upper = (middle >> 32) + (p1 >> 32) + (p2 >> 32) + (p3 & 0xFFFFFFFFu);
    const ULONGLONG limbs[4] = {(upper >> 32) + (p3 >> 32), upper & 0xFFFFFFFFu,
                                middle & 0xFFFFFFFFu, p0 & 0xFFFFFFFFu};
    ULONGLONG remainder = 0;
    for (int i = 0; i < 4; ++i) {
        // The remainder is below c and so below 2^32, which lets the shift keep every bit. For a =
        // 2^32, b = 1, c = 2 the limbs are 0, 0, 1, 0: the third leaves remainder 1, and the last
        // step divides 2^32 by 2 to give 2147483648. c must not be 0.
        const ULONGLONG current = (remainder << 32) | limbs[i];
        const ULONGLONG quotient = current / c;
        remainder = current % c;
        // A nonzero digit above the lowest means a result of 2^32 or more. result is then left
        // unwritten.
        if (i < 3 && quotient != 0) return false;
        if (i == 3) result = static_cast<DWORD>(quotient);
    }
    return true;
}

// A decimal integer of the whole text, at most max.
bool ParseInteger(Text text, ULONGLONG max, ULONGLONG &value) {
    if (text.empty()) return false;
    value = 0;
    for (const wchar_t c : text) {
        if (!IsDigit(c)) return false;
        const unsigned digit = c - L'0';
        // Asks before multiplying whether value * 10 + digit would pass max, so nothing wraps.
        // With max 2147483647 and value 214748364, a 7 is accepted, as (max - 7) / 10 is
        // 214748364, but an 8 is refused, as (max - 8) / 10 is 214748363. max must be at least 9.
        if (value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

std::wstring Unescaped(Text text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Drops the backslash and takes the next character as it is, even another backslash. A
        // lone backslash at the end disappears.
        if (text[i] == L'\\' && ++i >= text.size()) break;
        out.push_back(text[i]);
    }
    return out;
}

// Where the first unescaped '=' stands, or npos.
size_t FindEquals(Text line) {
    // An escaped character is skipped along with its backslash: in "a\=b=c" the result is 4, the
    // second equals sign.
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == L'\\')
            ++i;
        else if (line[i] == L'=')
            return i;
    }
    return Text::npos;
}

// Folds A to Z only, so the result does not depend on the locale and other letters compare
// exactly.
wchar_t FoldAsciiLetter(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
}

bool EqualsNoCase(Text a, Text b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAsciiLetter(a[i]) != FoldAsciiLetter(b[i])) return false;
    return true;
}

// One [CHAPTER] section. Without a TIMEBASE its times are nanoseconds.
struct CFfChapter {
    size_t m_Line = 0;
    ULONGLONG m_Num = 1;
    DWORD m_Den = 1000000000;
    bool m_HasStart = false;
    ULONGLONG m_Start = 0;
    // Kept for the message, as a time out of range shows only when the section ends and START is
    // scaled.
    size_t m_StartLine = 0;
    std::wstring m_Title;
};

const ULONGLONG kMaxInt64 = 0x7FFFFFFFFFFFFFFFull;
const ULONGLONG kMaxInt32 = 0x7FFFFFFFull;

// The chapter changes only if both halves are good. A zero denominator has to be refused here
// because ScaleDown divides by it; the 32-bit limit keeps m_Num * 1000 within 64 bits and the
// denominator within a DWORD.
bool ParseTimebase(Text value, CFfChapter &chapter) {
    const size_t slash = value.find(L'/');
    ULONGLONG num, den;
    if (slash == Text::npos || !ParseInteger(value.substr(0, slash), kMaxInt32, num) ||
        !ParseInteger(value.substr(slash + 1), kMaxInt32, den) || num == 0 || den == 0)
        return false;
    chapter.m_Num = num;
    chapter.m_Den = static_cast<DWORD>(den);
    return true;
}

// Runs when a section is over, so TIMEBASE counts even if it stands after START.
bool FinishFfChapter(const CFfChapter &chapter, CListBuilder &list, std::wstring &reason) {
    if (!chapter.m_HasStart) {
        reason = AtLine(chapter.m_Line, L"この [CHAPTER] に START がありません。");
        return false;
    }
    DWORD ms;
    // Start times num * 1000 / den gives milliseconds: 135000 at 1/90000 becomes 1500, and
    // 2500000000 at the default of 1/1000000000 becomes 2500.
    if (!ScaleDown(chapter.m_Start, chapter.m_Num * 1000, chapter.m_Den, ms)) {
        reason = AtLine(chapter.m_StartLine, kLateTime);
        return false;
    }
    return list.Add(ms, chapter.m_Title, reason);
}

bool ParseFfEntry(Text line, size_t number, CFfChapter &chapter, std::wstring &reason) {
    const size_t equals = FindEquals(line);
    // A line without an equals sign is passed over rather than refused, as are keys other than the
    // three below, END among them.
    if (equals == Text::npos) return true;
    // Split first and unescaped afterwards, so that an escaped equals sign in the key is not taken
    // for the separator.
    const std::wstring key = Unescaped(line.substr(0, equals));
    const std::wstring value = Unescaped(line.substr(equals + 1));
    if (key == L"TIMEBASE") {
        if (ParseTimebase(value, chapter)) return true;
        reason = AtLine(number, L"TIMEBASE を読めません。");
        return false;
    }
    if (key == L"START") {
        if (!ParseInteger(value, kMaxInt64, chapter.m_Start)) {
            reason = AtLine(number, kBadTime);
            return false;
        }
        chapter.m_HasStart = true;
        chapter.m_StartLine = number;
    } else if (EqualsNoCase(key, L"title")) {
        // May still hold line breaks that were escaped; Add turns them into spaces and limits the
        // length.
        chapter.m_Title = value;
    }
    return true;
}

bool ParseFfMetadata(const std::wstring &text, CListBuilder &list, std::wstring &reason) {
    CLines lines(text, true);
    Text line;
    bool more;
    while ((more = lines.Next(line)) && Trimmed(line).empty()) {
    }
    if (!more || !StartsWith(line, L";FFMETADATA")) {
        reason = AtLine(lines.Number() ? lines.Number() : 1,
                        L"ffmetadata の見出し「;FFMETADATA1」がありません。");
        return false;
    }
    CFfChapter chapter;
    bool inChapter = false;
    while (lines.Next(line)) {
        if (line.empty() || line[0] == L';' || line[0] == L'#') continue;
        if (line[0] == L'[') {
            // Any section header closes the chapter that is open, not just another [CHAPTER].
            if (inChapter && !FinishFfChapter(chapter, list, reason)) return false;
            // False for other sections, whose entries are then skipped like the global ones before
            // the first header.
            inChapter = line == L"[CHAPTER]";
            // A fresh start, so that no TIMEBASE, START or title carries over from the section
            // before.
            chapter = CFfChapter();
            chapter.m_Line = lines.Number();
        } else if (inChapter && !ParseFfEntry(line, lines.Number(), chapter, reason)) {
            return false;
        }
    }
    // No header follows the last section, so its chapter is finished here.
    return !inChapter || FinishFfChapter(chapter, list, reason);
}

// ---------------------------------------------------------------- text

// "time<TAB>title" lines; a time may stand on a line of its own, its title
// then on the next line after a tab (the time as the lists once gave it,
// with its line feed).
bool ParseTextLines(const std::wstring &text, CListBuilder &list, std::wstring &reason) {
    CLines lines(text, false);
    Text line;
    // True only for the line right after a time that had no tab. Any other line, even an empty
    // one, ends the wait.
    bool awaitingTitle = false;
    while (lines.Next(line)) {
        if (awaitingTitle && !line.empty() && line[0] == L'\t') {
            list.Last().m_Title = ListedTitle(line.substr(1));
            awaitingTitle = false;
            continue;
        }
        awaitingTitle = false;
        if (Trimmed(line).empty()) continue;
        // Only the first tab separates; later ones belong to the title. Without a tab, npos makes
        // the substr below take the whole line as the time.
        const size_t tab = line.find(L'\t');
        DWORD ms;
        if (!TimeAt(line.substr(0, tab), lines.Number(), ms, reason)) return false;
        const Text title = tab == Text::npos ? Text() : line.substr(tab + 1);
        if (!list.Add(ms, title, reason)) return false;
        awaitingTitle = tab == Text::npos;
    }
    return true;
}

// ---------------------------------------------------------------- matroska

void ReleaseUnknown(IUnknown *unknown) { unknown->Release(); }
typedef win::unique_any<IStream *, ReleaseUnknown> unique_stream;
typedef win::unique_any<IXmlReader *, ReleaseUnknown> unique_xml_reader;

// IID_IXmlReader, which the headers declare but no import library of
// mingw's defines.
const IID kIidXmlReader = {
    0x7279fc81, 0x709d, 0x4095, {0xb6, 0x3d, 0x69, 0xfe, 0x4b, 0x0d, 0x90, 0x30}};

typedef HRESULT(WINAPI *CreateXmlReaderFunction)(REFIID, void **, IMalloc *);

// The tag depends on the place as well as the name. No row of the table in TagOf has kTagOther as
// parent, so everything inside an unknown element is kTagOther too and is ignored.
enum XmlTag {
    kTagOther,
    kTagChapters,
    kTagEdition,
    kTagEditionDefault,
    kTagAtom,
    kTagTimeStart,
    kTagHidden,
    kTagEnabled,
    kTagDisplay,
    kTagString,
    kTagLanguage,
};

// What an element is, from its name and its parent's tag.
XmlTag TagOf(Text name, XmlTag parent, bool root) {
    if (root) return name == L"Chapters" ? kTagChapters : kTagOther;
    static const struct {
        XmlTag m_Parent;
        const wchar_t *m_Name;
        XmlTag m_Tag;
    } kTags[] = {
        {kTagChapters, L"EditionEntry", kTagEdition},
        {kTagEdition, L"EditionFlagDefault", kTagEditionDefault},
        {kTagEdition, L"ChapterAtom", kTagAtom},
        {kTagAtom, L"ChapterAtom", kTagAtom},
        {kTagAtom, L"ChapterTimeStart", kTagTimeStart},
        {kTagAtom, L"ChapterFlagHidden", kTagHidden},
        {kTagAtom, L"ChapterFlagEnabled", kTagEnabled},
        {kTagAtom, L"ChapterDisplay", kTagDisplay},
        {kTagDisplay, L"ChapterString", kTagString},
        {kTagDisplay, L"ChapterLanguage", kTagLanguage},
        {kTagDisplay, L"ChapLanguageIETF", kTagLanguage},
    };
    for (const auto &entry : kTags)
        if (entry.m_Parent == parent && name == entry.m_Name) return entry.m_Tag;
    return kTagOther;
}

bool IsJapanese(Text language) {
    language = Trimmed(language);
    std::wstring folded(language);
    for (wchar_t &c : folded) c = FoldAsciiLetter(c);
    // The hyphen matters: "ja-JP" folds to "ja-jp" and matches, while "jav" does not.
    return folded == L"jpn" || folded == L"ja" || StartsWith(folded, L"ja-");
}

// The defaults are what an atom has when the elements are absent: shown and enabled. m_Parent is
// an index into the same edition's m_Atoms and is smaller than the atom's own. The line and column
// serve a message that Emit gives when the reader has long moved on.
struct CXmlAtom {
    size_t m_Parent;  // SIZE_MAX for an atom of the edition itself
    UINT m_Line, m_Column;
    bool m_Hidden = false;
    bool m_Enabled = true;
    bool m_HasTime = false;
    DWORD m_Time = 0;
    bool m_HasTitle = false;
    bool m_JapaneseTitle = false;
    std::wstring m_Title;
};

struct CXmlEdition {
    bool m_Default = false;
    std::vector<CXmlAtom> m_Atoms;
};

// The display being read: its first string and whether a language of it is
// Japanese.
struct CXmlDisplay {
    bool m_HasString = false;
    std::wstring m_String;
    bool m_Japanese = false;
};

// Reads one document in a single pass. OnStart pushes each element's tag, Read gathers the text of
// a leaf, and OnEnd gives that text its meaning and pops the tag. Chapters go to the list only in
// Emit, at the end, since a later edition may turn out to be the default. The reader stays owned
// by the caller.
class CMatroskaReader {
public:
    CMatroskaReader(IXmlReader *reader, size_t bytes) : m_Reader(reader), m_Budget(bytes + 16) {}

    bool Read(CListBuilder &list, std::wstring &reason);

private:
    bool OnStart(std::wstring &reason);
    bool OnEnd(std::wstring &reason);
    bool OnLeaf(XmlTag tag, std::wstring &reason);
    void OnDisplayEnd();
    bool Emit(CListBuilder &list, std::wstring &reason) const;
    std::wstring Here(const std::wstring &what) const;
    bool IsLeaf(XmlTag tag) const {
        return tag == kTagEditionDefault || tag == kTagTimeStart || tag == kTagHidden ||
               tag == kTagEnabled || tag == kTagString || tag == kTagLanguage;
    }

    bool IsEmptyValue() const {
        const WCHAR *value = nullptr;
        UINT length = 0;
        // A failed GetValue does not count as empty.
        return SUCCEEDED(m_Reader->GetValue(&value, &length)) && length == 0;
    }

    IXmlReader *m_Reader;
    size_t m_Budget;
    // Tags of the open elements, innermost last.
    std::vector<XmlTag> m_Stack;
    // Indices of the open atoms, outermost first, into the m_Atoms of the last edition. They are
    // not pointers because that vector grows while they are open.
    std::vector<size_t> m_OpenAtoms;
    std::vector<CXmlEdition> m_Editions;
    CXmlDisplay m_Display;
    std::wstring m_Leaf;
    bool m_SeenRoot = false;
};

std::wstring CMatroskaReader::Here(const std::wstring &what) const {
    UINT line = 0, column = 0;
    m_Reader->GetLineNumber(&line);
    m_Reader->GetLinePosition(&column);
    return AtXml(line, column, what);
}

bool CMatroskaReader::Read(CListBuilder &list, std::wstring &reason) {
    const wchar_t kMalformed[] = L"XML が正しくありません。";
    // Every node takes at least one byte of the input; more nodes than that
    // mean a reader that no longer moves on.
    for (size_t nodes = 0;; ++nodes) {
        XmlNodeType type;
        const HRESULT hr = m_Reader->Read(&type);
        // S_FALSE marks the end of the input. It is a success code, so FAILED would not catch it.
        if (hr == S_FALSE) break;
        if (FAILED(hr) || nodes > m_Budget) {
            reason = Here(hr == static_cast<HRESULT>(WC_E_DTDPROHIBITED)
                              ? L"DTD (文書型宣言) を含む XML は読みません。"
                              : kMalformed);
            return false;
        }
        bool ok = true;
        if (type == XmlNodeType_Element) {
            ok = OnStart(reason);
        } else if (type == XmlNodeType_EndElement) {
            ok = OnEnd(reason);
        } else if ((type == XmlNodeType_Text || type == XmlNodeType_CDATA ||
                    type == XmlNodeType_Whitespace) &&
                   !m_Stack.empty() && IsLeaf(m_Stack.back())) {
            const WCHAR *value = nullptr;
            UINT length = 0;
            // Appended because one element's text can come as several nodes: "A " followed by a
            // CDATA section "B" has to give "A B".
            if (SUCCEEDED(m_Reader->GetValue(&value, &length)) && value)
                m_Leaf.append(value, length);
        }
        // Wine's reader, at an input that ends inside text, gives an empty
        // text node again and again; no whole document has one.
        if (ok && type == XmlNodeType_Text && IsEmptyValue()) {
            reason = Here(kMalformed);
            ok = false;
        }
        if (!ok) return false;
    }
    // Wine's reader also ends without an error where the input stops inside
    // an element.
    if (!m_Stack.empty()) {
        reason = Here(L"XML が途中で終わっています。");
        return false;
    }
    if (!m_SeenRoot) {
        reason = kNotAList;
        return false;
    }
    return Emit(list, reason);
}

bool CMatroskaReader::OnStart(std::wstring &reason) {
    const WCHAR *name = nullptr;
    UINT length = 0;
    if (FAILED(m_Reader->GetLocalName(&name, &length)) || !name) name = L"";
    const bool root = !m_SeenRoot;
    const XmlTag tag =
        TagOf(Text(name, length), m_Stack.empty() ? kTagOther : m_Stack.back(), root);
    if (root && tag != kTagChapters) {
        reason = kNotAList;
        return false;
    }
    m_SeenRoot = true;
    if (tag == kTagEdition) m_Editions.push_back(CXmlEdition());
    if (tag == kTagAtom) {
        // An edition exists here: TagOf gives kTagAtom only inside an edition or another atom.
        std::vector<CXmlAtom> &atoms = m_Editions.back().m_Atoms;
        // Hidden and disabled atoms count here as well, although Emit later leaves them out.
        if (atoms.size() >= kMaxChapterCount) {
            reason = kTooMany;
            return false;
        }
        CXmlAtom atom;
        atom.m_Parent = m_OpenAtoms.empty() ? SIZE_MAX : m_OpenAtoms.back();
        m_Reader->GetLineNumber(&atom.m_Line);
        m_Reader->GetLinePosition(&atom.m_Column);
        atoms.push_back(std::move(atom));
        // Comes after m_Parent was read from the back, or the atom would be its own parent.
        m_OpenAtoms.push_back(atoms.size() - 1);
    }
    if (tag == kTagDisplay) m_Display = CXmlDisplay();
    m_Leaf.clear();
    // Has to come before the OnEnd call below, which takes the tag from the stack.
    m_Stack.push_back(tag);
    // An empty element has no end of its own.
    return !m_Reader->IsEmptyElement() || OnEnd(reason);
}

bool CMatroskaReader::OnEnd(std::wstring &reason) {
    // Each end has its start on the stack, since the reader reports mismatched tags as an error.
    const XmlTag tag = m_Stack.back();
    if (IsLeaf(tag) && !OnLeaf(tag, reason)) return false;
    if (tag == kTagAtom) m_OpenAtoms.pop_back();
    if (tag == kTagDisplay) OnDisplayEnd();
    m_Stack.pop_back();
    return true;
}

bool CMatroskaReader::OnLeaf(XmlTag tag, std::wstring &reason) {
    const Text value = Trimmed(m_Leaf);
    if (tag == kTagString) {
        // Uses the untrimmed text, so blanks around a title stay; the flags and the time below use
        // the trimmed value.
        if (!m_Display.m_HasString) m_Display.m_String = m_Leaf;
        m_Display.m_HasString = true;
        return true;
    }
    if (tag == kTagLanguage) {
        // One Japanese language is enough, whatever other languages the display names and in
        // whatever order.
        m_Display.m_Japanese = m_Display.m_Japanese || IsJapanese(m_Leaf);
        return true;
    }
    if (tag == kTagEditionDefault) {
        m_Editions.back().m_Default = value == L"1";
        return true;
    }
    // The remaining tags occur only directly inside an atom, so an atom is open here.
    CXmlAtom &atom = m_Editions.back().m_Atoms[m_OpenAtoms.back()];
    if (tag == kTagHidden) {
        atom.m_Hidden = value == L"1";
    } else if (tag == kTagEnabled) {
        // The two flags read unclear values in opposite ways: only "1" hides and only "0"
        // disables, so an empty element leaves an atom shown and enabled.
        atom.m_Enabled = value != L"0";
    } else {
        switch (ParseClock(value, atom.m_Time)) {
        case kTimeOk:
            atom.m_HasTime = true;
            break;
        case kTimeBad:
            reason = Here(kBadTime);
            return false;
        case kTimeLate:
            reason = Here(kLateTime);
            return false;
        }
    }
    return true;
}

// The first Japanese display names the atom, else the first display.
void CMatroskaReader::OnDisplayEnd() {
    if (m_OpenAtoms.empty()) return;
    CXmlAtom &atom = m_Editions.back().m_Atoms[m_OpenAtoms.back()];
    // With displays in English, Japanese and Japanese again, the first sets the title, the second
    // replaces it and the third is skipped.
    if (atom.m_JapaneseTitle || (atom.m_HasTitle && !m_Display.m_Japanese)) return;
    atom.m_Title = m_Display.m_String;
    atom.m_HasTitle = true;
    atom.m_JapaneseTitle = m_Display.m_Japanese;
}

bool CMatroskaReader::Emit(CListBuilder &list, std::wstring &reason) const {
    // Leaves the list empty, which ParseChapterList then refuses as having no chapters.
    if (m_Editions.empty()) return true;
    // The first edition marked as default is used, or the first of all if none is marked. The
    // others are dropped.
    const CXmlEdition *edition = &m_Editions[0];
    for (const CXmlEdition &candidate : m_Editions) {
        if (candidate.m_Default) {
            edition = &candidate;
            break;
        }
    }
    // A parent stands before its children, so one pass carries hiding down.
    const std::vector<CXmlAtom> &atoms = edition->m_Atoms;
    std::vector<bool> hidden(atoms.size());
    for (size_t i = 0; i < atoms.size(); ++i) {
        const CXmlAtom &atom = atoms[i];
        hidden[i] = atom.m_Hidden || (atom.m_Parent != SIZE_MAX && hidden[atom.m_Parent]);
        // Hiding passes down to the children, but disabling does not: an enabled child of a
        // disabled atom is listed. Nested atoms come out as one flat list in document order, and a
        // missing time matters only for those that are listed.
        if (hidden[i] || !atom.m_Enabled) continue;
        if (!atom.m_HasTime) {
            reason = AtXml(atom.m_Line, atom.m_Column, L"ChapterTimeStart がありません。");
            return false;
        }
        if (!list.Add(atom.m_Time, atom.m_Title, reason)) return false;
    }
    return true;
}

// Wine's reader reads no UTF-16 in big-endian order; the same text in
// little-endian order, with its mark, says the same to any reader.
std::string LittleEndianXml(const std::string &bytes) {
    if (bytes.size() < 2 || bytes[0] != '\xFE' || bytes[1] != '\xFF') return bytes;
    std::string swapped(bytes);
    // Swaps the mark along with the text, so FE FF becomes FF FE. An odd last byte stays in place.
    for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    return swapped;
}

bool ParseMatroska(const std::string &bytes, CListBuilder &list, std::wstring &reason) {
    const wchar_t kNoReader[] = L"XML を読む部品 (xmllite.dll) を使えません。";
    // Declared before the reader so that it is destroyed after it: the reader's Release runs code
    // inside the DLL, which must still be loaded then.
    win::unique_module module(::LoadLibraryW(L"xmllite.dll"));
    CreateXmlReaderFunction create =
        module ? reinterpret_cast<CreateXmlReaderFunction>(
                     reinterpret_cast<void *>(::GetProcAddress(module.get(), "CreateXmlReader")))
               : nullptr;
    unique_xml_reader reader;
    void *created = nullptr;
    if (!create || FAILED(create(kIidXmlReader, &created, nullptr)) || !created) {
        reason = kNoReader;
        return false;
    }
    reader.reset(static_cast<IXmlReader *>(created));
    const std::string input = LittleEndianXml(bytes);
    unique_stream stream(::SHCreateMemStream(reinterpret_cast<const BYTE *>(input.data()),
                                             static_cast<UINT>(input.size())));
    // No DTD is read, so no entity of one is expanded and no external one
    // fetched.
    if (!stream ||
        FAILED(
            reader.get()->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
        FAILED(reader.get()->SetInput(stream.get()))) {
        reason = kNoReader;
        return false;
    }
    CMatroskaReader matroska(reader.get(), input.size());
    return matroska.Read(list, reason);
}

// ---------------------------------------------------------------- detection

ChapterListFormat Detect(const std::wstring &text) {
    size_t start = 0;
    while (start < text.size() &&
           (IsBlank(text[start]) || text[start] == L'\r' || text[start] == L'\n'))
        ++start;
    const Text rest = Text(text).substr(start);
    // The tests are on the first character that is not blank or a break, and a time begins with a
    // digit, so no text fits two of them.
    if (StartsWith(rest, L"<")) return ChapterListFormat::kMatroska;
    if (StartsWith(rest, L";FFMETADATA")) return ChapterListFormat::kFfMetadata;
    if (StartsWith(rest, L"CHAPTER") && rest.size() > 7 && IsDigit(rest[7]))
        return ChapterListFormat::kOgm;
    const Text line = rest.substr(0, rest.find_first_of(L"\r\n"));
    DWORD ms;
    // A time that is too late still marks a text list, so the user is told of the time and not
    // that the file is no list.
    if (ParseClock(Trimmed(line.substr(0, line.find(L'\t'))), ms) != kTimeBad)
        return ChapterListFormat::kText;
    return ChapterListFormat::kAuto;
}

bool ParseAs(const std::string &bytes, ChapterListFormat format, CListBuilder &list,
             std::wstring &reason) {
    const std::wstring text = DecodeList(bytes);
    // Asked before detection, so blank input gets the same reason whether or not a form was named.
    if (text.find_first_not_of(L" \t\r\n") == std::wstring::npos) {
        reason = kNoChapters;
        return false;
    }
    if (format == ChapterListFormat::kAuto) format = Detect(text);
    switch (format) {
    case ChapterListFormat::kOgm:
        return ParseOgm(text, list, reason);
    case ChapterListFormat::kFfMetadata:
        return ParseFfMetadata(text, list, reason);
    case ChapterListFormat::kMatroska:
        // Given the bytes and not the decoded text, because an XML document can declare its own
        // encoding and the reader handles that itself.
        return ParseMatroska(bytes, list, reason);
    case ChapterListFormat::kText:
        return ParseTextLines(text, list, reason);
    case ChapterListFormat::kAuto:
        break;
    }
    reason = kNotAList;
    return false;
}

// Takes the code as an argument so that callers read GetLastError at once, before another call can
// change it.
std::wstring SystemMessage(const wchar_t *what, DWORD error) {
    return std::wstring(what) + L" (エラー " + std::to_wstring(error) + L")";
}

}  // namespace

// Accepts the names that ParseExportFormat knows. kAuto never comes from a name, and format is
// left alone when the result is false.
bool ParseChapterListFormat(const std::wstring &name, ChapterListFormat &format) {
    ExportFormat exported;
    if (!ParseExportFormat(name, exported)) return false;
    switch (exported) {
    case ExportFormat::kOgm:
        format = ChapterListFormat::kOgm;
        break;
    case ExportFormat::kFfMetadata:
        format = ChapterListFormat::kFfMetadata;
        break;
    case ExportFormat::kMatroska:
        format = ChapterListFormat::kMatroska;
        break;
    case ExportFormat::kText:
        format = ChapterListFormat::kText;
        break;
    }
    return true;
}

bool ParseChapterList(const std::string &bytes, ChapterListFormat format,
                      std::vector<CListedChapter> &chapters, std::wstring &reason) {
    CListBuilder list;
    if (!ParseAs(bytes, format, list, reason)) return false;
    if (list.Count() == 0) {
        reason = kNoChapters;
        return false;
    }
    // The only place where the caller's vector changes. Its old contents go into list and are
    // freed with it.
    chapters.swap(list.Chapters());
    return true;
}

bool ReadChapterList(const std::wstring &path, ChapterListFormat format,
                     std::vector<CListedChapter> &chapters, std::wstring &reason) {
    win::unique_hfile file(::CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        reason = SystemMessage(L"ファイルを開けません。", ::GetLastError());
        return false;
    }
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file.get(), &size)) {
        reason = SystemMessage(L"ファイルの大きさがわかりません。", ::GetLastError());
        return false;
    }
    // Tested before the buffer is allocated. The 32 MiB of the message also fit the DWORD casts
    // below and the int casts in DecodeWith.
    if (size.QuadPart > kMaxChapterFileBytes) {
        reason = L"ファイルが 32 MiB を超えています。";
        return false;
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD done = 0;
    // ReadFile may return less than was asked for, so reading goes on until the buffer is full. An
    // empty file skips the loop and is refused later for having no chapters.
    while (done < bytes.size()) {
        DWORD read = 0;
        if (!::ReadFile(file.get(), &bytes[done], static_cast<DWORD>(bytes.size()) - done, &read,
                        nullptr)) {
            reason = SystemMessage(L"ファイルを読めません。", ::GetLastError());
            return false;
        }
        // The end came early, as when the file shrank after its size was taken. The resize below
        // then removes the unfilled zeros.
        if (read == 0) break;
        done += read;
    }
    bytes.resize(done);
    return ParseChapterList(bytes, format, chapters, reason);
}
