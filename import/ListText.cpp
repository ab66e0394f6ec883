/*
 * Holds the text handling that chapter lists need: decoding bytes, splitting lines, reading clock
 * times and shaping titles. DecodeList makes one wide string of the bytes, and CLines then walks
 * such a string, handing out views into it together with line numbers. TimeAtLine turns a piece of
 * a line into milliseconds or a problem that names the line. CListBuilder::Add collects the
 * results, keeping the limit on the number of chapters and cleaning each title. The views own
 * nothing, so the decoded string must outlive them.
 */
#include "import/ListText.h"

#include "chapter/ChapterData.h"
#include "chapter/ChapterFile.h"

namespace {

const UINT kJapaneseCodePage = 932;
const ULONGLONG kMaxTime = 0xFFFFFFFFull;

// Reads at least one digit and at most maxDigits, stopping at the first
// other character; values past kMaxTime are held at kMaxTime + 1, so that
// any count of hour digits can be read without wrapping.
bool ReadNumber(ListText text, size_t &pos, size_t maxDigits, ULONGLONG &value) {
    const size_t start = pos;
    value = 0;
    while (pos < text.size() && IsDigit(text[pos]) && pos - start < maxDigits) {
        value = value * 10 + (text[pos] - L'0');
        // Once held, the value stays held: ten times kMaxTime + 1 is over the limit again and
        // still far from filling 64 bits.
        if (value > kMaxTime) value = kMaxTime + 1;
        ++pos;
    }
    return pos > start;
}

std::wstring DecodeWith(UINT codePage, DWORD flags, const char *bytes, size_t size, bool &ok) {
    ok = true;
    // MultiByteToWideChar treats a size of 0 as an error, but empty text is valid here.
    if (size == 0) return std::wstring();
    const int length =
        ::MultiByteToWideChar(codePage, flags, bytes, static_cast<int>(size), nullptr, 0);
    ok = length > 0;
    if (!ok) return std::wstring();
    std::wstring text(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, flags, bytes, static_cast<int>(size), &text[0], length);
    return text;
}

std::wstring DecodeUtf16(const unsigned char *bytes, size_t size, bool bigEndian) {
    // An odd byte at the end is dropped. Surrogate pairs pass through as their two units.
    std::wstring text(size / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned first = bytes[2 * i], second = bytes[2 * i + 1];
        text[i] = static_cast<wchar_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
}

}  // namespace

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

ListText Trimmed(ListText text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A text shorter than prefix yields a shorter piece, which cannot equal it, so no length check is
// needed.
bool StartsWith(ListText text, ListText prefix) { return text.substr(0, prefix.size()) == prefix; }

// Only A to Z change, whatever the locale; full-width and accented letters stay as they are.
wchar_t FoldAsciiLetter(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
}

bool EqualsNoCase(ListText a, ListText b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAsciiLetter(a[i]) != FoldAsciiLetter(b[i])) return false;
    return true;
}

// One unit past the limit is kept until the cut, which then sees whether
// the limit splits a pair.
std::wstring ListedTitle(ListText raw) {
    std::wstring title;
    title.reserve(raw.size() < kMaxTitleUnits ? raw.size() : kMaxTitleUnits + 1);
    for (size_t i = 0; i < raw.size() && title.size() <= kMaxTitleUnits; ++i) {
        // Steps onto the LF of a CR LF pair, so that the pair gives one space.
        if (raw[i] == L'\r' && i + 1 < raw.size() && raw[i + 1] == L'\n') ++i;
        title.push_back(raw[i] == L'\r' || raw[i] == L'\n' ? L' ' : raw[i]);
    }
    CutTitle(title);
    return title;
}

// Takes hours of any length, minutes and seconds of one or two digits up to 59, and an optional
// fraction of one to nine digits, with nothing after it. "1:02:03.5" gives 3,723,500. ms is
// written only for kOk. A malformed text is kBad even when its hours are already too large.
TimeResult ParseClock(ListText text, DWORD &ms) {
    size_t pos = 0;
    ULONGLONG hours, minutes, seconds, fraction = 0;
    if (!ReadNumber(text, pos, text.size(), hours) || pos >= text.size() || text[pos++] != L':')
        return TimeResult::kBad;
    if (!ReadNumber(text, pos, 2, minutes) || minutes > 59 || pos >= text.size() ||
        text[pos++] != L':')
        return TimeResult::kBad;
    if (!ReadNumber(text, pos, 2, seconds) || seconds > 59) return TimeResult::kBad;
    if (pos < text.size()) {
        if (text[pos++] != L'.') return TimeResult::kBad;
        const size_t start = pos;
        if (!ReadNumber(text, pos, 9, fraction) || pos < text.size()) return TimeResult::kBad;
        // Brings the fraction to exactly three digits: "5" becomes 500, and "1239" becomes 123,
        // cut and not rounded.
        for (size_t digits = pos - start; digits < 3; ++digits) fraction *= 10;
        for (size_t digits = pos - start; digits > 3; --digits) fraction /= 10;
    }
    // Cannot wrap: hours is at most 4,294,967,296, which makes about 1.5 * 10^16 ms. The latest
    // time accepted is 1193:02:47.295.
    const ULONGLONG total = hours * 3600000ull + minutes * 60000ull + seconds * 1000ull + fraction;
    if (hours > kMaxTime || total > kMaxTime) return TimeResult::kLate;
    ms = static_cast<DWORD>(total);
    return TimeResult::kOk;
}

CProblem ProblemAtLine(ProblemCode code, size_t line) {
    CProblem problem = MakeProblem(code);
    problem.m_Line = static_cast<DWORD>(line);
    return problem;
}

bool TimeAtLine(ListText text, size_t line, DWORD &ms, CProblem &problem) {
    switch (ParseClock(Trimmed(text), ms)) {
    case TimeResult::kOk:
        return true;
    case TimeResult::kBad:
        problem = ProblemAtLine(ProblemCode::kBadTime, line);
        return false;
    case TimeResult::kLate:
        break;
    }
    problem = ProblemAtLine(ProblemCode::kTimeTooLate, line);
    return false;
}

// A byte-order mark decides at once and is left out of the text. Without one, strict UTF-8 has to
// be tried before the Japanese code page: the bytes 82 A0 cannot begin UTF-8 and so fall through
// to 932, while plain ASCII passes as UTF-8.
std::wstring DecodeList(const std::string &bytes) {
    const unsigned char *b = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t size = bytes.size();
    bool ok;
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return DecodeWith(CP_UTF8, 0, bytes.data() + 3, size - 3, ok);
    if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) return DecodeUtf16(b + 2, size - 2, false);
    if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) return DecodeUtf16(b + 2, size - 2, true);
    std::wstring text = DecodeWith(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, ok);
    if (ok) return text;
    return DecodeWith(kJapaneseCodePage, 0, bytes.data(), size, ok);
}

bool CListBuilder::Add(DWORD time, ListText rawTitle, CProblem &problem) {
    if (m_Chapters.size() >= kMaxChapterCount) {
        problem = MakeProblem(ProblemCode::kTooManyChapters);
        problem.m_Value = kMaxChapterCount;
        return false;
    }
    m_Chapters.push_back(CListedChapter{time, ListedTitle(rawTitle)});
    return true;
}

void LineAndColumn(const std::wstring &text, size_t at, size_t &line, size_t &column) {
    line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < at && i < text.size(); ++i) {
        if (text[i] != L'\r' && text[i] != L'\n') continue;
        // Looks only before at: if at is the LF itself, skipping it would put lineStart past at
        // and make the column 0.
        if (text[i] == L'\r' && i + 1 < at && text[i + 1] == L'\n') ++i;
        ++line;
        lineStart = i + 1;
    }
    column = at - lineStart + 1;
}

// Gives the next line without its break; an empty line counts, but a break at the very end starts
// no further line. m_Number becomes the number of the line's first row. With m_Escapes, a
// backslash before an LF carries the line on: if it starts at row n and holds one such break, the
// next line is n + 2. The backslashes stay in the view.
bool CLines::Next(ListText &line) {
    if (m_Pos >= m_Text.size()) return false;
    m_Number = m_Next;
    const size_t start = m_Pos;
    size_t end = start;
    while (end < m_Text.size() && !IsBreak(m_Text[end])) {
        if (m_Escapes && m_Text[end] == L'\\' && end + 1 < m_Text.size()) {
            if (IsBreak(m_Text[end + 1])) CountBreak(end + 1);
            // Skips the escaped character whatever it is, so the second of two backslashes does
            // not escape what follows it.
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
    line = ListText(m_Text).substr(start, end - start);
    return true;
}

// A CR LF pair is one break, counted at its CR: the LF after an escaped CR
// still ends the line, and must not count a second time.
void CLines::CountBreak(size_t at) {
    if (!(m_Text[at] == L'\n' && at > 0 && m_Text[at - 1] == L'\r')) ++m_Next;
}
