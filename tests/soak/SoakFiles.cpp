/*
 * Builds chapter files from a random stream and reads files back into lists that can be compared.
 * RandomChapters makes the data and RandomChapterFile writes it as ini text, while
 * RandomHostileFile picks one of twelve kinds of malformed content, one of them a join of further
 * hostile files. Text is mostly composed as wide strings and encoded last, so one layout can
 * appear in several encodings. The choices draw from the CRandom passed in, so the order and
 * number of draws are part of the result: one more draw changes what follows for the same seed.
 */
#include "SoakFiles.h"

#include <memory>
#include <sstream>

#include "chapter/ChapterFile.h"
#include "chapter/IniReader.h"

namespace soak {

namespace {

std::wstring Number(uint64_t value) { return std::to_wstring(value); }

// What the profile functions would trim or unquote goes in quotes.
std::wstring Quoted(const std::wstring &title) {
    // The next line reads the first and last characters, which an empty title does not have.
    if (title.empty()) return title;
    const wchar_t first = title[0], last = title[title.size() - 1];
    const bool edged = IsProfileBlank(first) || IsProfileBlank(last);
    // The length test keeps a lone quote mark from matching itself: it is both first and last, yet
    // there is no pair to strip. A title that does carry a pair, such as "quoted", gets a second
    // pair around it, so that stripping one pair gives the title back.
    const bool matched = title.size() >= 2 && (first == L'"' || first == L'\'') && last == first;
    return edged || matched ? L"\"" + title + L"\"" : title;
}

bool IsAscii(const std::wstring &text) {
    for (wchar_t c : text)
        if (c >= 0x80) return false;
    return true;
}

// Keeps the low byte of each unit, so it fits ASCII text only; LongLines builds nothing else.
std::string Narrow(const std::wstring &text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) out.push_back(static_cast<char>(c));
    return out;
}

std::wstring RandomUnits(CRandom &random, size_t length) {
    static const wchar_t kAlphabet[] = L"abcXYZ019 =\"';[]#\t-_.\\/あア漢字\u3000\uFEFF";
    // The array size includes the terminator, which must not be drawn.
    const size_t alphabet = sizeof(kAlphabet) / sizeof(kAlphabet[0]) - 1;
    std::wstring text;
    // A surrogate pair adds two units at once, so the result can be one unit longer than asked.
    while (text.size() < length) {
        if (random.Chance(30)) {
            text += L"\xD83D\xDE00";  // a pair outside the basic plane
        } else {
            text.push_back(kAlphabet[random.Below(static_cast<uint32_t>(alphabet))]);
        }
    }
    return text;
}

std::string RandomBytes(CRandom &random, size_t length) {
    std::string bytes(length, '\0');
    for (char &b : bytes) b = static_cast<char>(random.Below(256));
    return bytes;
}

// Values around the signed and unsigned 32-bit limits and around 100000, mixed with spellings on
// which number parsers differ: signs, blanks, hex and other prefixes, quotes, trailing letters, a
// digit outside ASCII and nothing at all. They serve as counts in HugeCounts and as values of
// other keys in RandomValue.
const wchar_t *const kCounts[] = {
    L"2147483647", L"4294967295", L"-1",         L"-2147483648", L"99999999999",
    L"0x7fffffff", L"0x186A0",    L"100001",     L"100000",      L"99999",
    L" +7 ",       L"-0",         L"1e9",        L"0b101",       L"0o17",
    L"\u0663",     L"",           L"=",          L"   ",         L"3",
    L"0",          L"\"5\"",      L"'2'",        L"12abc",       L"0x",
    L"+",          L"--4",        L"4294967296",
};
// RandomKeyLine draws from this list with a literal 5, so the two must change together.
const wchar_t *const kKeyBases[] = {L"Time_", L"PosLow_", L"PosHigh_", L"PowHigh_", L"Text_"};
// Index spellings other than the plain decimal that RandomChapterFile writes, or plain numbers far
// above the indices it uses. Some, such as "00" and "+1", equal a usual index as numbers but
// differ from it as text.
const wchar_t *const kOddIndices[] = {
    L"00", L"-1", L"+1", L"4294967296", L"99999",      L"100000",    L"0x1",        L"\u0661",
    L" 0", L"1 ", L"",   L"0.0",        L"2147483648", L"999999999", L"1000000000",
};

std::wstring RandomValue(CRandom &random) {
    switch (random.Below(6)) {
    case 0:
        return kCounts[random.Below(sizeof(kCounts) / sizeof(kCounts[0]))];
    case 1:
        return Number(random.Next32());
    case 2:
        // A 64-bit draw nearly always exceeds 4294967295, so the value does not fit a DWORD.
        return Number(random.Next());
    case 3:
        return RandomUnits(random, random.Below(40));
    case 4:
        return L"-" + Number(random.Next32());
    default:
        return Number(random.Below(1000));
    }
}

std::wstring RandomKeyLine(CRandom &random, bool oddIndex) {
    std::wstring name = kKeyBases[random.Below(5)];
    name += oddIndex ? kOddIndices[random.Below(sizeof(kOddIndices) / sizeof(kOddIndices[0]))]
                     : Number(random.Below(12));
    // Key names in ini files match without regard to case. The change runs before the value is
    // added, so PosLow_3 becomes POSLOW_3 while its value keeps its case; an odd index such as 0x1
    // becomes 0X1.
    if (random.Chance(100)) {
        for (wchar_t &c : name)
            if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    }
    return name + L"=" + RandomValue(random) + L"\r\n";
}

std::string EncodeRandomly(CRandom &random, const std::wstring &text) {
    const Encoding encodings[] = {ENCODING_ANSI, ENCODING_UTF8_BOM, ENCODING_UTF16LE_BOM,
                                  ENCODING_UTF16BE_BOM};
    Encoding encoding = encodings[random.Below(4)];
    // Text outside ASCII may have no form in the current ANSI code page, so UTF-16 takes its
    // place.
    if (encoding == ENCODING_ANSI && !IsAscii(text)) encoding = ENCODING_UTF16LE_BOM;
    return Encode(text, encoding);
}

std::string HugeCounts(CRandom &random) {
    std::wstring text = L"[Settings]\r\nCount=" +
                        std::wstring(kCounts[random.Below(sizeof(kCounts) / sizeof(kCounts[0]))]) +
                        L"\r\n";
    const int keys = random.Between(0, 12);
    // The count is drawn apart from the keys, and there are at most a dozen of them, so a count
    // near two thousand million stands over a nearly empty section.
    for (int i = 0; i < keys; ++i) text += RandomKeyLine(random, random.Chance(300));
    return EncodeRandomly(random, text);
}

std::string RepeatedKeys(CRandom &random) {
    std::wstring text;
    // The repeats carry different values where it matters: with Text_0 written as v0, v1 and so
    // on, a reader that keeps the first match and one that keeps the last give different titles.
    const int repeats = random.Between(1000, 5000);
    switch (random.Below(4)) {
    case 0:
        text = L"[Settings]\r\nCount=1\r\n";
        for (int i = 0; i < repeats; ++i) text += L"Text_0=v" + Number(i) + L"\r\n";
        break;
    case 1:
        text = L"[Settings]\r\n";
        for (int i = 0; i < repeats; ++i)
            text += L"Count=" + Number(i % 7) + L"\r\nPosLow_0=" + Number(i) + L"\r\n";
        break;
    case 2:
        // The section header is repeated along with its keys, so the first section holds just one
        // Time key and the rest lie under later headers of the same name.
        for (int i = 0; i < repeats; ++i)
            text += L"[Settings]\r\nCount=" + Number(i) + L"\r\nTime_" + Number(i % 50) + L"=1\r\n";
        break;
    default:
        text = L"[Settings]\r\nCount=3\r\n";
        // Five key names with twelve indices make at most 60 different keys when case is ignored,
        // so a thousand or more lines must repeat some.
        for (int i = 0; i < repeats; ++i) text += RandomKeyLine(random, false);
        break;
    }
    return EncodeRandomly(random, text);
}

std::string LongLines(CRandom &random, bool large) {
    // The large range is 1,048,576 to 3,145,728 characters, and UTF-16 doubles that in bytes. The
    // small range starts at 2000, so the 1023 characters cut from the filler below are all there.
    const size_t length = large ? static_cast<size_t>(random.Between(1 << 20, 3 << 20))
                                : static_cast<size_t>(random.Between(2000, 60000));
    const std::wstring filler(length, static_cast<wchar_t>(L'a' + random.Below(26)));
    std::wstring text;
    switch (random.Below(5)) {
    case 0:
        text = L"[Settings]\r\nCount=2\r\nText_0=" + filler + L"\r\nText_1=" +
               filler.substr(0, 1023) + L"\r\n";
        break;
    case 1:
        text = L"[Settings]\r\nCount=1\r\n" + filler + L"=1\r\nPosLow_0=7\r\n";
        break;
    case 2:
        // Count=4 belongs to the section with the long name; only Count=1 stands under Settings.
        text = L"[" + filler + L"]\r\nCount=4\r\n[Settings]\r\nCount=1\r\n";
        break;
    case 3:
        text = L"[Settings]\r\nCount=1\r\n" + filler + L"\r\nTime_0=3\r\n";
        break;
    default:
        // There is no line break at all, so the section header, the keys and the filler are one
        // line.
        text = L"[Settings]Count=1Text_0=" + filler;
        break;
    }
    // Narrowing loses nothing here, as each branch writes ASCII characters only.
    return random.Chance(500) ? Narrow(text) : Encode(text, ENCODING_UTF16LE_BOM);
}

std::string OddUtf16(CRandom &random) {
    // The first title has a high surrogate with no partner and the second has a pair in reverse
    // order; neither is valid UTF-16. The last line has no line end, which is why each extra line
    // below brings its break in front.
    std::wstring text =
        L"[Settings]\r\nCount=2\r\nText_0=\xD800 lone\r\nText_1=\xDC00\xD800\r\nPosLow_1=9";
    const int extra = random.Between(0, 8);
    for (int i = 0; i < extra; ++i) text += L"\r\n" + RandomKeyLine(random, false);
    std::string bytes =
        Encode(text, random.Chance(500) ? ENCODING_UTF16LE_BOM : ENCODING_UTF16BE_BOM);
    bytes.push_back(static_cast<char>(random.Below(256)));  // an odd byte count
    // Losing the first byte also makes the byte count even again, but every later two-byte unit is
    // now read from the wrong half.
    if (random.Chance(300)) bytes.erase(0, 1);              // the mark cut in half
    return bytes;
}

std::string EmbeddedNuls(CRandom &random) {
    std::string text =
        "[Settings]\r\nCount=3\r\nTime_0=1\r\nPosLow_0=5\r\nText_0=ab\r\nText_1=cd\r\n";
    const int nuls = random.Between(1, 12);
    // The bound is taken afresh because the text grows with each insertion, and the extra 1 lets a
    // NUL land after the last byte.
    for (int i = 0; i < nuls; ++i)
        text.insert(random.Below(static_cast<uint32_t>(text.size() + 1)), 1, '\0');
    if (random.Chance(500)) {
        // Widening byte by byte is right for this ASCII text, and copying by iterators carries the
        // NULs across where a C string would stop at the first.
        std::wstring wide(text.begin(), text.end());
        return Encode(wide, random.Chance(500) ? ENCODING_UTF16LE_BOM : ENCODING_UTF8_BOM);
    }
    return text;
}

std::string OddIndices(CRandom &random) {
    std::wstring text = L"[Settings]\r\nCount=" + Number(random.Below(5)) + L"\r\n";
    const int keys = random.Between(1, 30);
    // Each key has an odd index, so whether any chapter gets a value depends on how the reader
    // turns index spellings into keys.
    for (int i = 0; i < keys; ++i) text += RandomKeyLine(random, true);
    return EncodeRandomly(random, text);
}

std::string OddStructure(CRandom &random) {
    // Section headers with wrong case, blanks or brackets, keys with blanks around them, comment
    // marks, unclosed quotes and lines with no key or no value. Drawn in random order, they can
    // put keys before any section or under another one.
    static const wchar_t *const kPieces[] = {
        L"[Settings]",  L"[settings]",    L"[ Settings ]",
        L"[Settings",   L"]Settings[",    L"[[Settings]]",
        L"Count=2",     L" Count = 1 ",   L"\tText_0\t=\t x \t",
        L"\x1A",        L";Count=9",      L"#Count=8",
        L"Text_0=\"",   L"Text_1='x\"",   L"=",
        L"==",          L"Time_1",        L"PosHigh_0=4294967295",
        L"PowHigh_0=1", L"PosLow_1=0x10", L"\v\f",
        L"[]",          L"[Other]",
    };
    // The empty break joins neighbours into one line: "[Settings]" and "Count=2" become
    // "[Settings]Count=2".
    static const wchar_t *const kBreaks[] = {L"\r\n", L"\r", L"\n", L"\n\r", L"\r\r\n", L""};
    std::wstring text;
    const int pieces = random.Between(1, 40);
    for (int i = 0; i < pieces; ++i) {
        text += kPieces[random.Below(sizeof(kPieces) / sizeof(kPieces[0]))];
        text += kBreaks[random.Below(sizeof(kBreaks) / sizeof(kBreaks[0]))];
    }
    return EncodeRandomly(random, text);
}

std::string Mutated(CRandom &random) {
    // Starting from a well-formed file of at most six chapters keeps most of the structure, so the
    // damage reaches code that random bytes would seldom get to.
    std::string bytes = RandomChapterFile(random, RandomChapters(random, 6, false));
    const int edits = random.Between(1, 20);
    // Deletions can empty the file, and then there is no position left to draw.
    for (int i = 0; i < edits && !bytes.empty(); ++i) {
        const uint32_t at = random.Below(static_cast<uint32_t>(bytes.size()));
        switch (random.Below(3)) {
        case 0:
            bytes[at] = static_cast<char>(random.Below(256));
            break;
        case 1:
            // One to eight bytes go; near the end, erase stops at the last byte.
            bytes.erase(at, random.Below(8) + 1);
            break;
        default:
            bytes.insert(at, RandomBytes(random, random.Below(8) + 1));
            break;
        }
    }
    return bytes;
}

std::string BadUtf8(CRandom &random) {
    static const char *const kBad[] = {"\xC0\x80", "\x80",         "\xBF\xBF",
                                       "\xE3\x81", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                       "\xFF",     "\xF0\x9F\x98", "\xEF\xBB\xBF"};
    // The file opens with the UTF-8 mark, so the bad sequences after it stand in text that is
    // declared to be UTF-8.
    std::string text = "\xEF\xBB\xBF[Settings]\r\nCount=2\r\nText_0=";
    const int bad = random.Between(1, 10);
    for (int i = 0; i < bad; ++i) text += kBad[random.Below(sizeof(kBad) / sizeof(kBad[0]))];
    // A bad sequence also goes in front of the digit of Time_1, so that number parsing meets one
    // as well as the titles do.
    text += "\r\nText_1=ok\r\nTime_1=";
    text += kBad[random.Below(sizeof(kBad) / sizeof(kBad[0]))];
    text += "5\r\n";
    return text;
}

std::string BrokenMark(CRandom &random) {
    static const char *const kMarks[] = {"\xEF\xBB",
                                         "\xEF",
                                         "\xFF",
                                         "\xFE",
                                         "\xFE\xFF",
                                         "\xFF\xFE",
                                         "\xEF\xBB\xBF",
                                         "\xFF\xFE\x00\x00",
                                         "\x00\x00\xFE\xFF",
                                         "\xFE\xFF\xFF\xFE"};
    std::string bytes = kMarks[random.Below(sizeof(kMarks) / sizeof(kMarks[0]))];
    // A string built from a character pointer ends at the first zero byte, so the mark that begins
    // with zeros arrives empty. Giving the length puts all four bytes in.
    if (bytes.empty()) bytes.assign("\x00\x00\xFE\xFF", 4);
    if (random.Chance(500)) {
        bytes += "[Settings]\r\nCount=1\r\nText_0=after a broken mark\r\n";
    } else {
        bytes += RandomBytes(random, random.Below(512));
    }
    return bytes;
}

}  // namespace

// Order counts: the same chapters in another order are not equal.
bool SameChapters(const Chapters &a, const Chapters &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].m_PosLow != b[i].m_PosLow || a[i].m_PosHigh != b[i].m_PosHigh ||
            a[i].m_Time != b[i].m_Time || a[i].m_Text != b[i].m_Text)
            return false;
    }
    return true;
}

std::string Describe(const Chapters &chapters) {
    std::ostringstream out;
    out << chapters.size() << " chapters";
    // The limits of 12 chapters and 16 title units keep a failure message readable when the lists
    // are huge. A cut title shows its full length: 1,030 times y prints as sixteen of them and
    // then ...(1030).
    const size_t shown = chapters.size() < 12 ? chapters.size() : 12;
    for (size_t i = 0; i < shown; ++i) {
        const CChapterInfo &c = chapters[i];
        out << (i ? ", " : ": ") << c.m_PosHigh << ":" << c.m_PosLow << "@" << c.m_Time << " '";
        const size_t len = c.m_Text.size() < 16 ? c.m_Text.size() : 16;
        for (size_t j = 0; j < len; ++j)
            out << (c.m_Text[j] < 0x80 ? static_cast<char>(c.m_Text[j]) : '?');
        if (c.m_Text.size() > 16) out << "...(" << c.m_Text.size() << ")";
        out << "'";
    }
    if (shown < chapters.size()) out << ", ...";
    return out.str();
}

Chapters LoadReference(const std::wstring &path, bool *pFound) {
    // A missing file and a file without chapters both return an empty list; pFound is what tells
    // them apart.
    if (pFound) *pFound = ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    Chapters chapters;
    // The pointer owns the loaded object and frees it on both ways out.
    std::unique_ptr<CChapterData> data(CChapterData::Load(path));
    if (!data) return chapters;
    const int count = static_cast<int>(data->GetCount());
    chapters.resize(count);
    for (int i = 0; i < count; ++i) data->GetAt(i, chapters[i]);
    return chapters;
}

std::wstring RandomTitle(CRandom &random, bool asciiOnly) {
    switch (random.Below(15)) {
    case 0:
        return L"";
    case 1:
        return L"Opening";
    case 2:
        return L" lead";
    case 3:
        return L"trail ";
    case 4:
        return L"\"quoted\"";
    case 5:
        return L"'single'";
    case 6:
        return L"a=b;c [x] #d";
    case 7:
        return asciiOnly ? L"Main part" : L"本編 第一部";
    case 8:
        return L"tab\tinside";
    case 9:
        return std::wstring(1022, L'x');
    case 10:
        return std::wstring(1030, L'y');
    case 11:
        // A lone quote mark, which Quoted must leave as it is.
        return L"\"";
    case 12:
        return asciiOnly ? L"\t\"both\"\t" : L"\u3000全角\u3000";
    default: {
        std::wstring text = RandomUnits(random, random.Between(1, 40));
        // Replacing after the draw keeps the stream in step: asciiOnly changes the title but not
        // the number of draws, so later data stays the same. A surrogate pair turns into two
        // question marks.
        if (asciiOnly)
            for (wchar_t &c : text)
                if (c >= 0x80) c = L'?';
        return text;
    }
    }
}

ULONGLONG RandomPosition(CRandom &random) {
    switch (random.Below(9)) {
    case 0:
        return 0;
    case 1:
        return random.Between(1, 1000);
    case 2:
        return 2096951 + random.Below(3);
    case 3:
        // These three values straddle the border between the halves: 4294967295 is high 0 with low
        // all ones, and the next value is high 1 with low 0.
        return 0xFFFFFFFFull + random.Below(3);
    case 4:
        return random.Next();
    case 5:
        return ~0ull - random.Below(2);
    case 6:
        return 0xFFFFFFFF00000000ull + random.Next32();  // a high half of all ones
    default:
        // The mask keeps 38 bits, which is positions below 256 GiB. Two of the nine draws end
        // here.
        return random.Next() & 0x3FFFFFFFFull;  // the sizes of real recordings
    }
}

DWORD RandomTime(CRandom &random) {
    switch (random.Below(5)) {
    case 0:
        return 0;
    case 1:
        return 0xFFFFFFFFu - random.Below(2);
    case 2:
        return random.Next32();
    default:
        // Up to four hours when counted in milliseconds; two of the five draws end here.
        return random.Below(4 * 3600 * 1000);
    }
}

Chapters RandomChapters(CRandom &random, int maxCount, bool asciiOnly) {
    Chapters chapters(random.Between(0, maxCount));
    for (size_t i = 0; i < chapters.size(); ++i) {
        CChapterInfo &c = chapters[i];
        // Taking over the previous position makes neighbouring duplicates, which independent draws
        // would hardly produce. Positions are otherwise unrelated, so the list is not sorted.
        const ULONGLONG pos =
            (i > 0 && random.Chance(150)) ? PositionOf(chapters[i - 1]) : RandomPosition(random);
        // The cast keeps the low 32 bits and the shift below gives the rest: 0x100000001 splits
        // into low 1 and high 1.
        c.m_PosLow = static_cast<DWORD>(pos);
        c.m_PosHigh = static_cast<DWORD>(pos >> 32);
        c.m_Time = RandomTime(random);
        c.m_Text = RandomTitle(random, asciiOnly);
    }
    return chapters;
}

std::string RandomChapterFile(CRandom &random, const Chapters &chapters) {
    std::vector<std::wstring> lines;
    for (size_t i = 0; i < chapters.size(); ++i) {
        const CChapterInfo &c = chapters[i];
        const std::wstring index = Number(i);
        lines.push_back(L"Time_" + index + L"=" + Number(c.m_Time));
        lines.push_back(L"PosLow_" + index + L"=" + Number(c.m_PosLow));
        // A high half of all ones is written only under the PosHigh name. The test comes first, so
        // no random draw is spent in that case.
        const bool oldSpelling = c.m_PosHigh != 0xFFFFFFFFu && random.Chance(200);
        lines.push_back((oldSpelling ? L"PowHigh_" : L"PosHigh_") + index + L"=" +
                        Number(c.m_PosHigh));
        lines.push_back(L"Text_" + index + L"=" + Quoted(c.m_Text));
    }
    if (random.Chance(200)) {
        // A shuffle from the end: each line changes place with one at or before it. Every key
        // carries its chapter index, so the order of lines does not alter what the file says.
        for (size_t i = lines.size(); i > 1; --i)
            std::swap(lines[i - 1], lines[random.Below(static_cast<uint32_t>(i))]);
    }
    long count = static_cast<long>(chapters.size());
    // The count can fall one short of the keys or run up to three past them. It is signed because
    // no chapters and a draw of -1 give Count=-1.
    if (random.Chance(150)) count += random.Between(-1, 3);
    std::wstring text;
    // A Count under another section, placed first so that a reader that ignores section names
    // picks up 77.
    if (random.Chance(100)) text += L"[Other]\r\nCount=77\r\n";
    text += random.Chance(100) ? L"[settings]\r\n" : L"[Settings]\r\n";
    text += L"Count=" + std::to_wstring(count) + L"\r\n";
    for (const std::wstring &line : lines) text += line + L"\r\n";
    // A second section of the same name with conflicting values, so that a reader that lets later
    // matches win can give a different list.
    if (random.Chance(100)) text += L"[Settings]\r\nCount=1\r\nTime_0=4\r\n";
    bool ascii = true;
    // Keys and numbers are ASCII, so the titles alone decide whether the ANSI form can hold the
    // file.
    for (const CChapterInfo &c : chapters) ascii = ascii && IsAscii(c.m_Text);
    const Encoding encodings[] = {ENCODING_ANSI, ENCODING_UTF8_BOM, ENCODING_UTF16LE_BOM,
                                  ENCODING_UTF16BE_BOM};
    Encoding encoding = encodings[random.Below(4)];
    if (encoding == ENCODING_ANSI && !ascii) encoding = ENCODING_UTF16LE_BOM;
    return Encode(text, encoding);
}

HostileFile RandomHostileFile(CRandom &random, bool large) {
    HostileFile file;
    switch (random.Below(12)) {
    case 0:
        file.Kind = "random bytes";
        file.Bytes = RandomBytes(random, random.Below(4096));
        break;
    case 1:
        file.Kind = "broken byte-order mark";
        file.Bytes = BrokenMark(random);
        break;
    case 2:
        file.Kind = "huge or negative count";
        file.Bytes = HugeCounts(random);
        break;
    case 3:
        file.Kind = "keys repeated thousands of times";
        file.Bytes = RepeatedKeys(random);
        break;
    case 4:
        file.Kind = large ? "lines of megabytes" : "long lines";
        file.Bytes = LongLines(random, large);
        break;
    case 5:
        file.Kind = "odd-length UTF-16";
        file.Bytes = OddUtf16(random);
        break;
    case 6:
        file.Kind = "embedded NULs";
        file.Bytes = EmbeddedNuls(random);
        break;
    case 7:
        file.Kind = "odd key indices";
        file.Bytes = OddIndices(random);
        break;
    case 8:
        file.Kind = "odd structure";
        file.Bytes = OddStructure(random);
        break;
    case 9:
        file.Kind = "mutated chapter file";
        file.Bytes = Mutated(random);
        break;
    case 10:
        file.Kind = "invalid UTF-8";
        file.Bytes = BadUtf8(random);
        break;
    default: {
        file.Kind = "mixture";
        // Parts keep their own encodings and marks, so the joined file can change encoding
        // halfway. A part may be a mixture again, in one draw of twelve; with about three parts
        // each, a mixture holds a quarter of a nested one on average, so the recursion dies out.
        // Parts are drawn without large, which keeps the total small.
        const int parts = random.Between(2, 4);
        for (int i = 0; i < parts; ++i) {
            HostileFile part = RandomHostileFile(random, false);
            file.Bytes += part.Bytes;
        }
        break;
    }
    }
    return file;
}

HostileFile OversizedFile() {
    HostileFile file;
    file.Kind = "one byte past the size limit";
    file.Bytes = "[Settings]\r\nCount=1\r\nPosLow_0=5\r\n";
    // The padding makes one long line of semicolons. The keys before it are well formed, so a
    // reader that ignored the limit would return a chapter and be noticed.
    file.Bytes.resize(kMaxChapterFileBytes + 1, ';');
    return file;
}

HostileFile LargestReadableFile() {
    HostileFile file;
    file.Kind = "at the size limit, the most chapters with long titles";
    std::string &bytes = file.Bytes;
    bytes.reserve(kMaxChapterFileBytes);
    bytes = "[Settings]\r\nCount=2147483647\r\n";
    const std::string title(300, 't');
    // A record takes 318 bytes plus its number three times. With the ten digits a DWORD can have,
    // that is 348, so 400 spare bytes are enough for a whole record and none is cut off.
    for (DWORD i = 0; bytes.size() + 400 < kMaxChapterFileBytes; ++i) {
        const std::string n = std::to_string(i);
        bytes += "PosLow_" + n + "=" + n + "\r\nText_" + n + "=" + title + "\r\n";
    }
    // Fills what the loop left over, so the size is exactly the limit and not merely close to it.
    bytes.resize(kMaxChapterFileBytes, ';');
    return file;
}

}  // namespace soak
