// ffmetadata: ";FFMETADATA1", then [CHAPTER] sections with TIMEBASE, START
// and title, backslash escapes undone.
#include "import/ListReaders.h"

namespace {

// floor(a * b / c) when it fits in 32 bits: the product in four 32-bit
// limbs and a long division by c, so that no step overflows.
bool ScaleDown(ULONGLONG a, ULONGLONG b, DWORD c, DWORD &result) {
    // Splits both factors into 32-bit halves, so each partial product fits in 64 bits.
    const ULONGLONG a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const ULONGLONG p0 = a0 * b0, p1 = a1 * b0, p2 = a0 * b1, p3 = a1 * b1;
    // Three values below 2^32 are added, so the sum cannot wrap; what exceeds 32 bits is carried
    // into upper.
    const ULONGLONG middle = (p0 >> 32) + (p1 & 0xFFFFFFFFu) + (p2 & 0xFFFFFFFFu);
    const ULONGLONG upper = (middle >> 32) + (p1 >> 32) + (p2 >> 32) + (p3 & 0xFFFFFFFFu);
    const ULONGLONG limbs[4] = {(upper >> 32) + (p3 >> 32), upper & 0xFFFFFFFFu,
                                middle & 0xFFFFFFFFu, p0 & 0xFFFFFFFFu};
    ULONGLONG remainder = 0;
    for (int i = 0; i < 4; ++i) {
        // The remainder is below c, so this fits in 64 bits and its quotient is below 2^32. c must
        // not be zero.
        const ULONGLONG current = (remainder << 32) | limbs[i];
        const ULONGLONG quotient = current / c;
        remainder = current % c;
        // A nonzero digit above the lowest limb means that the result needs more than 32 bits.
        if (i < 3 && quotient != 0) return false;
        if (i == 3) result = static_cast<DWORD>(quotient);
    }
    return true;
}

// A decimal integer of the whole text, at most max.
bool ParseInteger(ListText text, ULONGLONG max, ULONGLONG &value) {
    if (text.empty()) return false;
    value = 0;
    for (const wchar_t c : text) {
        if (!IsDigit(c)) return false;
        const unsigned digit = c - L'0';
        // Tests value * 10 + digit against max without computing it. With max 2147483647 and value
        // 214748364, digit 7 passes, while digit 8 makes the bound 214748363 and is refused. max
        // must be at least 9, or the subtraction could wrap.
        if (value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

std::wstring Unescaped(ListText text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Steps over the backslash and keeps the next character as it is, so an escaped n stays
        // the letter n. A lone backslash at the end is dropped.
        if (text[i] == L'\\' && ++i >= text.size()) break;
        out.push_back(text[i]);
    }
    return out;
}

// Where the first unescaped '=' stands, or npos.
size_t FindEquals(ListText line) {
    // Searches the raw line, since unescaping first would hide which '=' was escaped. In a\=b=c
    // the result is index 4.
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == L'\\')
            ++i;
        else if (line[i] == L'=')
            return i;
    }
    return ListText::npos;
}

// One [CHAPTER] section. Without a TIMEBASE its times are nanoseconds.
struct CFfChapter {
    // The section's header line, reported when START is missing; a START that is too late is
    // reported at its own line.
    size_t m_Line = 0;
    ULONGLONG m_Num = 1;
    DWORD m_Den = 1000000000;
    bool m_HasStart = false;
    ULONGLONG m_Start = 0;
    size_t m_StartLine = 0;
    std::wstring m_Title;
};

const ULONGLONG kMaxInt64 = 0x7FFFFFFFFFFFFFFFull;
const ULONGLONG kMaxInt32 = 0x7FFFFFFFull;

// Expects digits on both sides of the slash, with no sign or blanks. The chapter is changed after
// both numbers pass, and a zero denominator is refused because ScaleDown divides by it.
bool ParseTimebase(ListText value, CFfChapter &chapter) {
    const size_t slash = value.find(L'/');
    ULONGLONG num, den;
    if (slash == ListText::npos || !ParseInteger(value.substr(0, slash), kMaxInt32, num) ||
        !ParseInteger(value.substr(slash + 1), kMaxInt32, den) || num == 0 || den == 0)
        return false;
    chapter.m_Num = num;
    chapter.m_Den = static_cast<DWORD>(den);
    return true;
}

// Converts when the section is complete, so TIMEBASE may stand before or after START.
bool FinishFfChapter(const CFfChapter &chapter, CListBuilder &list, CProblem &problem) {
    if (!chapter.m_HasStart) {
        problem = ProblemAtLine(ProblemCode::kFfMetadataNoStart, chapter.m_Line);
        return false;
    }
    DWORD ms;
    // START 180000 with TIMEBASE 1/90000 gives 180000 * 1000 / 90000 = 2000 ms. The numerator
    // times 1000 can pass 32 bits, which is why ScaleDown takes 64-bit factors.
    if (!ScaleDown(chapter.m_Start, chapter.m_Num * 1000, chapter.m_Den, ms)) {
        problem = ProblemAtLine(ProblemCode::kTimeTooLate, chapter.m_StartLine);
        return false;
    }
    return list.Add(ms, chapter.m_Title, problem);
}

bool ParseFfEntry(ListText line, size_t number, CFfChapter &chapter, CProblem &problem) {
    const size_t equals = FindEquals(line);
    // A line without a separator is skipped, not treated as an error.
    if (equals == ListText::npos) return true;
    const std::wstring key = Unescaped(line.substr(0, equals));
    const std::wstring value = Unescaped(line.substr(equals + 1));
    if (key == L"TIMEBASE") {
        if (ParseTimebase(value, chapter)) return true;
        problem = ProblemAtLine(ProblemCode::kFfMetadataBadTimebase, number);
        return false;
    }
    // TIMEBASE and START must match in case, title need not. A repeated key replaces the earlier
    // value.
    if (key == L"START") {
        if (!ParseInteger(value, kMaxInt64, chapter.m_Start)) {
            problem = ProblemAtLine(ProblemCode::kBadTime, number);
            return false;
        }
        chapter.m_HasStart = true;
        chapter.m_StartLine = number;
    } else if (EqualsNoCase(key, L"title")) {
        chapter.m_Title = value;
    }
    return true;
}

bool Probe(ListText start) { return StartsWith(start, L";FFMETADATA"); }

bool Read(const CListInput &input, CListBuilder &list, CProblem &problem) {
    CLines lines(input.m_Text, true);
    ListText line;
    bool more;
    // Passes over blank lines ahead of the header, as the automatic choice does before it probes.
    while ((more = lines.Next(line)) && Trimmed(line).empty()) {
    }
    if (!more || !StartsWith(line, L";FFMETADATA")) {
        problem =
            ProblemAtLine(ProblemCode::kFfMetadataNoHeader, lines.Number() ? lines.Number() : 1);
        return false;
    }
    CFfChapter chapter;
    bool inChapter = false;
    while (lines.Next(line)) {
        if (line.empty() || line[0] == L';' || line[0] == L'#') continue;
        if (line[0] == L'[') {
            // A section has no end mark, so the next header closes it, whatever that header's name
            // is.
            if (inChapter && !FinishFfChapter(chapter, list, problem)) return false;
            inChapter = line == L"[CHAPTER]";
            // Starts from defaults, so that no time base, start or title carries over from the
            // section before.
            chapter = CFfChapter();
            chapter.m_Line = lines.Number();
        } else if (inChapter && !ParseFfEntry(line, lines.Number(), chapter, problem)) {
            return false;
        }
    }
    // The last section is closed by the end of the text.
    return !inChapter || FinishFfChapter(chapter, list, problem);
}

}  // namespace

const CListReader kFfMetadataListReader = {ChapterListFormat::kFfMetadata, Probe, Read};
