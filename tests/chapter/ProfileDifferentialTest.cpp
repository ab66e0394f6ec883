// The one-pass reader against the Windows private-profile functions (Wine's
// under test): for the same file, every read must give the same answer. A
// table of tricky files first, then generated ones.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "IniLookup.h"
#include "ProfileOracle.h"
#include "chapter/ChapterFile.h"
#include "support/TestFiles.h"

using chapter_test::AnsiFile;
using chapter_test::Describe;
using chapter_test::LoadKeyByKey;
using chapter_test::ProfileInt;
using chapter_test::ProfileString;
using chapter_test::SameChapters;
using chapter_test::Utf16BeFile;
using chapter_test::Utf16LeFile;
using chapter_test::Utf8File;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {

using testing_support::Encode;
using testing_support::Encoding;
const Encoding kAnsi = testing_support::ENCODING_ANSI;
const Encoding kUtf8 = testing_support::ENCODING_UTF8_BOM;
const Encoding kUtf16Le = testing_support::ENCODING_UTF16LE_BOM;
const Encoding kUtf16Be = testing_support::ENCODING_UTF16BE_BOM;

// Keys whose answers are compared in every file, besides the chapter load.
const wchar_t *const kKeys[] = {L"Count",  L"Time_0", L"PosLow_0", L"PosHigh_0", L"PowHigh_0",
                                L"Text_0", L"Text_1", L"Time_1",   L"Key",       L";Count"};
// The first size is the one used when everySize is false, so 1023 must stay in front. A value is
// cut to size - 1 units: 1022, 29 and 3.
const size_t kSizes[] = {1023, 30, 4};

class ProfileDifferentialTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_Folder.Path().empty()); }

    // A fresh name for every file: the profile functions cache what they
    // read by name.
    std::wstring Write(const std::string &bytes) {
        const std::wstring path = m_Folder / (L"f" + std::to_wstring(m_Next++) + L".ini");
        // An ASSERT cannot be used in a function that returns a value, so a failed write is
        // recorded here and the caller still gets the path.
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }

    // Answers of both readers for the chapter load and for the common keys;
    // the hand-made files are also read in a second section and with small
    // buffers.
    void ExpectSameAnswers(const std::string &bytes, bool everySize) {
        const std::wstring path = Write(bytes);
        // The profile functions work out the encoding from the file themselves, while the reader
        // gets its text from DecodeProfileText, so the decoding is compared along with the
        // parsing.
        const std::wstring text = DecodeProfileText(bytes.data(), bytes.size());
        const CIniReader reader(text);

        // The count is checked before either load runs. The cast makes 4294967295 into -1, so
        // negative counts pass and only those above 64 stop here; the ASSERT leaves this helper,
        // not the test that called it.
        const UINT count = ProfileInt(path, L"Settings", L"Count", 0);
        ASSERT_TRUE(static_cast<INT>(count) <= 64) << "a test file should keep its count small";
        std::unique_ptr<CChapterData> ours(CChapterData::Load(path));
        std::unique_ptr<CChapterData> reference(LoadKeyByKey(path));
        ASSERT_NE(nullptr, ours.get());
        EXPECT_TRUE(SameChapters(*reference, *ours));

        const wchar_t *const sections[] = {L"Settings", L"other"};
        for (const wchar_t *section : sections) {
            for (const wchar_t *key : kKeys) {
                SCOPED_TRACE(::testing::Message() << "[" << section << "] " << key);
                // The default 7 sets a missing key apart from a stored 0, which a default of 0
                // would hide.
                EXPECT_EQ(ProfileInt(path, section, key, 7), reader.GetInt(section, key, 7));
                for (size_t size : kSizes) {
                    EXPECT_EQ(Describe(ProfileString(path, section, key, size)),
                              Describe(reader.GetString(section, key, size)))
                        << "size " << size;
                    if (!everySize) break;
                }
            }
            if (!everySize) break;
        }
    }

    testing_support::CTempFolder m_Folder{L"profile"};
    int m_Next = 0;
};

struct TrickyFile {
    const char *name;
    Encoding encoding;
    std::wstring text;
};

std::wstring Repeat(wchar_t c, size_t n) { return std::wstring(n, c); }
// Takes two pointers because a wide literal with a NUL inside would end there when turned into a
// std::wstring.
std::wstring WithNul(const wchar_t *before, const wchar_t *after) {
    return std::wstring(before) + L'\0' + after;
}

std::vector<TrickyFile> TrickyFiles() {
    const std::wstring example =
        L"[Settings]\r\nCount=2\r\nTime_0=95000\r\nPosLow_0=71303168\r\nPosHigh_0=0\r\nText_0="
        L"Opening\r\n"
        L"Time_1=1865000\r\nPosLow_1=705032704\r\nPosHigh_1=1\r\nText_1=Main part\r\n";
    // Count=9 covers the 27 values below, three to a chapter; a 28th value would need a higher
    // count to be part of the chapter load.
    std::wstring numbers = L"[Settings]\r\nCount=9\r\n";
    // The split literals keep the digit 5 out of the hex escape before it: L"\x1F5" would be the
    // single unit 0x1F5. The values of 29 and 30 units lie on either side of the 29 that fit into
    // a buffer of 30.
    const wchar_t *const values[] = {
        L"0x1F",
        L"0X1F",
        L"-5",
        L"+5",
        L"4294967295",
        L"4294967296",
        L"99999999999999999999",
        L"12abc",
        L"",
        L"\t 5",
        L"0o17",
        L"0b101",
        L"08",
        L"--5",
        L"'12'",
        L"\"0x10\"",
        L"0x",
        L"0xg",
        L"-0x10",
        L"\x1F"
        L"5",
        L"\x7F"
        L"5",
        L"\"00000000000000000000000000005\"",  // 29 units inside the quotes
        L"00000000000000000000000000005",      // 29 units
        L"000000000000000000000000000005",     // 30 units
        L"-2147483648",
        L"2147483648",
        L"0x80000000",
    };
    int i = 0;
    for (const wchar_t *value : values) {
        // Deals the values out in turn to the three number keys: the fifth, 4294967295 with i = 4,
        // becomes PosLow_1, and the last, with i = 26, PosHigh_8.
        const std::wstring key = (i % 3 == 0   ? L"Time_"
                                  : i % 3 == 1 ? L"PosLow_"
                                               : L"PosHigh_") +
                                 std::to_wstring(i / 3);
        numbers += key + L"=" + value + L"\r\n";
        ++i;
    }
    // In the entry on the cut, a buffer of 1023 units holds 1022, so the title of 1022 comes back
    // whole and the one of 1023 loses its last unit.
    return {
        {"example, profile layout", kAnsi, example},
        {"example, LF", kAnsi, L"[Settings]\nCount=1\nText_0=a\nTime_0=5"},
        {"example, CR", kUtf16Le, L"[Settings]\rCount=1\rText_0=a\r\rTime_0=5\r"},
        {"mixed line ends", kUtf8, L"[Settings]\n\rCount=2\r\r\nText_0=a\n\n\nText_1=b"},
        {"keys before the first section", kAnsi,
         L"Count=2\r\nText_0=x\r\n[Settings]\r\nText_0=a\r\n"},
        {"section twice", kAnsi,
         L"[Settings]\nCount=1\n[Other]\nCount=5\n[Settings]\nCount=2\nText_0=second\n"},
        {"key twice", kAnsi, L"[Settings]\nCount=1\nText_0=first\nCount=2\nText_0=second\n"},
        {"line without '=' before the key", kAnsi,
         L"[Settings]\nCount\nCount=2\nText_0\nText_0=a\n"},
        {"empty value before the key", kAnsi, L"[Settings]\nCount=\nCount=2\nText_0=\nText_0=a\n"},
        {"letter case", kAnsi, L"[sEtTiNgS]\ncOuNt=1\ntExT_0=x\nPOSLOW_0=3\n[OTHER]\nkey=1\n"},
        {"blanks", kAnsi,
         L"  [ Settings ]  \n \t Count \t = \t 1 \x1A\n\v\fText_0 =  a  b  \x1A\n  ;Count = 4\n"},
        {"unicode blanks are kept", kUtf16Le,
         L"[Settings]\nCount=1\n\x3000Time_0=4\nText_0=\x3000x\xA0\nPosLow_0=\xA0"
         L"5\n"},
        {"quotes", kUtf16Le,
         L"[Settings]\nCount=7\nText_0=\"  q  "
         L"\"\nText_1='single'\nText_2=\"open\nText_3=\"\"\nText_4=\"a\"b\"\n"
         L"Text_5='\"mixed\"'\nText_6=\"\nKey=\"'\"\n"},
        {"comments", kAnsi,
         L";Count=5\n[Settings]\n;Count=5\nCount=1\n; Text_0=x\n;Text_0=y\nText_0=z\n"},
        {"number forms", kAnsi, numbers},
        {"NUL inside names and values", kUtf16Le,
         WithNul(L"[Settings]\nCount", L"junk=2\nText_0=ab") + L'\0' + L"cd\n" +
             WithNul(L"Time_0 ", L"=5\nText_1=x \0") + L" \n"},
        {"NUL inside a section name", kUtf16Le,
         WithNul(L"[Settings", L"junk]\nCount=1\nText_0=a\n")},
        {"section header forms", kAnsi,
         L"[Settings]x]\nCount=3\n[Settings]junk\nCount=1\nText_0=a\n[Settings\nText_1=b\n[]\n[=]"
         L"\nText_2=c\n"},
        {"unclosed section inside Settings", kAnsi, L"[Settings]\n[Bad\nCount=1\n[=x\nText_0=a\n"},
        {"section line that looks like a key", kAnsi, L"[Settings]\n [Count]=5\nCount=6\n"},
        {"index spellings", kUtf16Le,
         L"[Settings]\nCount=2\nTime_00=1\nTime_+0=2\nTime_ 0=3\nTime "
         L"_1=4\nText_\xFF10=5\nText_0x0=6\n"
         L"Time_1=7\nText_1 =8\n"},
        {"letters that fold only outside ASCII", kUtf16Le,
         L"[Settings]\nCount=1\nT\x130ME_0=1\nPo\x17Flow_0=2\n\xFF23OUNT=3\nText\x5F\x30=ok\n["
         L"Settin\x212A]\n"},
        {"titles around the cut", kUtf16Le,
         L"[Settings]\nCount=4\nText_0=" + Repeat(L'a', 1030) + L"\nText_1=" + Repeat(L'b', 1022) +
             L"\nText_2=" + Repeat(L'c', 1023) + L"\nText_3=\"" + Repeat(L'd', 1024) + L"\"\n"},
        {"Japanese, UTF-8", kUtf8, L"[Settings]\r\nCount=1\r\nText_0=第1章「夜明け」\r\n"},
        {"Japanese, UTF-16LE", kUtf16Le,
         L"[Settings]\r\nCount=1\r\nText_0=第1章「夜明け」\U0001F305\r\n"},
        {"UTF-16BE", kUtf16Be, L"[Settings]\r\nCount=1\r\nText_0=big endian é\r\n"},
        {"ANSI, code page letters", kAnsi, L"[Settings]\r\nCount=1\r\nText_0=café € ü\r\n"},
        {"empty file", kAnsi, L""},
        {"only a section", kUtf16Le, L"[Settings]"},
        {"no final line end", kUtf16Le, L"[Settings]\r\nCount=1\r\nText_0=last"},
        {"DOS end-of-file mark", kAnsi, L"[Settings]\r\nCount=1\r\nText_0=x\r\n\x1A"},
        {"more chapters counted than present", kAnsi, L"[Settings]\r\nCount=3\r\nText_0=only\r\n"},
        {"PowHigh spellings", kAnsi,
         L"[Settings]\r\nCount=4\r\nPowHigh_0=1\r\nPosHigh_1=2\r\nPowHigh_1=1\r\nPosHigh_2="
         L"4294967295\r\n"
         L"PosHigh_3=-1\r\nPowHigh_3=0x7\r\n"},
    };
}

TEST_F(ProfileDifferentialTest, TrickyFilesReadAlike) {
    for (const TrickyFile &file : TrickyFiles()) {
        SCOPED_TRACE(file.name);
        ExpectSameAnswers(Encode(file.text, file.encoding), true);
    }
}

TEST_F(ProfileDifferentialTest, TrickyBytesReadAlike) {
    // The files are given as bytes because broken sequences and misplaced marks have no form as
    // text. The two with NUL bytes need their lengths, 36 and 34, or the string would end at the
    // first NUL. The literal before "1\0" is split because \01 would be one octal escape.
    const struct {
        const char *name;
        std::string bytes;
    } files[] = {
        {"UTF-8 mark with broken sequences",
         std::string("\xEF\xBB\xBF[Settings]\nCount=1\nText_0=a\xC3\x28|\xED\xA0\x80|"
                     "\xF4\x90\x80\x80|\xE6\x97\n")},
        {"UTF-8 cut in a sequence",
         std::string("\xEF\xBB\xBF[Settings]\nCount=1\nText_0=a\xE6\x97")},
        {"UTF-8 without its mark reads as ANSI",
         std::string("[Settings]\nCount=1\nText_0=\xE6\x97\xA5\n")},
        {"UTF-8 mark alone", std::string("\xEF\xBB\xBF")},
        {"half a UTF-8 mark", std::string("\xEF\xBB[Settings]\nCount=1\n")},
        {"UTF-16 mark after the UTF-8 one",
         std::string("\xEF\xBB\xBF\xFF\xFE[Settings]\nCount=1\n")},
        {"UTF-16 mark alone", std::string("\xFF\xFE")},
        {"UTF-16 without its mark",
         std::string("[\0S\0e\0t\0t\0i\0n\0g\0s\0]\0\n\0C\0o\0u\0n\0t\0=\0"
                     "1\0",
                     36)},
        {"ANSI with NUL bytes", std::string("[Settings]\r\nCount=1\0\r\nText_0=a\0b\r\n", 34)},
        {"high bytes", std::string("[Settings]\r\nCount=1\r\nText_0=\x80\x81\x8D\x9F\xA0\xFF\r\n")},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        ExpectSameAnswers(file.bytes, true);
    }
}

// Windows documents the quotes of a value as dropped and a value too long for
// the buffer as cut to size - 1 units, so a quoted title of 1022 units comes
// back whole. Wine's GetPrivateProfileStringW gives 1021 units here; the
// reader follows Windows.
TEST_F(ProfileDifferentialTest, QuotedValueFillingTheBufferFollowsWindows) {
    const std::wstring title = Repeat(L'q', 1022);
    // In the file the value is 1024 units with its quotes, two more than the 1022 that fit, so the
    // title survives only if the quotes are dropped before the cut.
    const std::wstring path =
        Write(Utf16LeFile(L"[Settings]\r\nCount=1\r\nText_0=\"" + title + L"\"\r\n"));
    std::unique_ptr<CChapterData> loaded(CChapterData::Load(path));
    CChapterInfo chapter;
    ASSERT_TRUE(loaded->GetAt(0, chapter));
    EXPECT_EQ(title, chapter.m_Text);

    wchar_t buffer[1024] = {};
    const DWORD length =
        ::GetPrivateProfileStringW(L"Settings", L"Text_0", L"", buffer, 1023, path.c_str());
    EXPECT_TRUE(length == 1022 || length == 1021) << "Wine gives 1021, Windows documents 1022";
}

// Which characters the profile functions strip as blanks, over every UTF-16
// unit: one section read per few thousand units instead of a key each.
TEST_F(ProfileDifferentialTest, BlanksAreTheSameCharacters) {
    const int kPerFile = 4096;
    // Starts at 1 and runs through 16 files; the last starts at 61441 and would reach 65536, so
    // the inner loop also checks for the end of the range.
    for (int first = 1; first < 0x10000; first += kPerFile) {
        std::wstring text = L"[Settings]\r\n";
        for (int c = first; c < first + kPerFile && c < 0x10000; ++c) {
            // These units shape a line rather than sit in it: they end it, split it, or make it a
            // comment or a header.
            if (c == L'\r' || c == L'\n' || c == L'=' || c == L';' || c == L'[') continue;
            const wchar_t u = static_cast<wchar_t>(c);
            wchar_t name[8];
            wsprintfW(name, L"K%04X", static_cast<unsigned>(c));
            // Puts the unit on both sides of the name and of the value. A space gives " K0020 = v
            // ", read back as K0020=v, while x gives xK0078x=xvx unchanged; the number in the name
            // tells which unit differs.
            text += std::wstring(1, u) + name + u + L"=" + u + L"v" + u + L"\r\n";
        }
        const std::wstring path = Write(Utf16LeFile(text));
        std::vector<wchar_t> section(1 << 18);
        const DWORD length = ::GetPrivateProfileSectionW(
            L"Settings", section.data(), static_cast<DWORD>(section.size()), path.c_str());
        // GetPrivateProfileSectionW returns its buffer size less two when the section does not
        // fit, so a smaller length shows that nothing was cut.
        ASSERT_LT(length + 2, section.size());
        std::wstring theirs(section.data(), length);

        const CIniReader reader(text);
        std::wstring ours;
        // Rebuilds the layout of the profile function's answer, name=value with a NUL after each
        // entry, so the number and order of entries are compared too. FindSection is not checked
        // for null because the text starts with [Settings].
        for (const CIniEntry &entry : reader.FindSection(L"Settings")->m_Entries)
            ours += std::wstring(entry.m_Name, entry.m_NameLength) + L"=" +
                    std::wstring(entry.m_Value, entry.m_ValueLength) + L'\0';
        ASSERT_EQ(Describe(theirs), Describe(ours)) << "units from " << first;
    }
}

TEST_F(ProfileDifferentialTest, NamesFoldOnlyAsciiLetters) {
    std::wstring text = L"[Settings]\r\n";
    // Names are stored in one case and asked for in the other: QA and Ra are looked up as qa and
    // rA. 32 is the distance between the ASCII cases.
    for (wchar_t c = L'A'; c <= L'Z'; ++c)
        text += std::wstring(L"Q") + c + L"=up\r\nR" + wchar_t(c + 32) + L"=low\r\n";
    // Unicode case rules tie the first four of these to i, s and k. The file has no plain si, ss,
    // sk or sa, so an answer of "odd" means that a name was folded beyond ASCII.
    const wchar_t unusual[] = {0x130, 0x131, 0x17F, 0x212A, 0xFF21, 0xC0, 0xE0};
    for (wchar_t c : unusual) text += std::wstring(L"S") + c + L"=odd\r\n";
    const std::wstring path = Write(Utf16LeFile(text));
    const CIniReader reader(DecodeProfileText(Utf16LeFile(text).data(), Utf16LeFile(text).size()));
    std::vector<std::wstring> keys;
    for (wchar_t c = L'a'; c <= L'z'; ++c) {
        keys.push_back(std::wstring(L"q") + c);
        keys.push_back(std::wstring(L"r") + wchar_t(c - 32));
    }
    for (const wchar_t *k : {L"si", L"sI", L"ss", L"sS", L"sk", L"sK", L"sa", L"sA"})
        keys.push_back(k);
    for (const std::wstring &key : keys) {
        SCOPED_TRACE(Describe(key));
        EXPECT_EQ(ProfileString(path, L"settings", key.c_str(), 1023),
                  reader.GetString(L"settings", key.c_str(), 1023));
    }
}

// Random files built from the pieces that matter: section lines, chapter
// keys in any case and spelling, numbers in every form, quotes, blanks, line
// ends, encodings and stray units. Each seed is one file.
class CFileGenerator {
public:
    // A seed gives the same file only with the same compiler and library: the standard leaves open
    // how the distribution maps its draws and in which order the operands of + are evaluated.
    // Adding or removing a draw also changes what follows for the seed.
    explicit CFileGenerator(unsigned seed) : m_Random(seed) {}

    std::string Bytes() {
        const Encoding encoding = static_cast<Encoding>(Pick(4));
        std::wstring text = Text();
        // One file in five gets strays. They go in before encoding, as units of the text and not
        // as bytes of the file.
        if (Pick(5) == 0) Scatter(text);
        return Encode(text, encoding);
    }

private:
    // Both bounds are inclusive, so n gives 0 to n - 1 and must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_Random); }
    template <size_t N>
    const wchar_t *OneOf(const wchar_t *const (&items)[N]) {
        // N comes from the array's type, so lists can grow freely, and an entry listed twice is
        // drawn twice as often.
        return items[Pick(static_cast<int>(N))];
    }

    std::wstring Blanks() {
        static const wchar_t *const blanks[] = {L" ",    L"\t",     L"\v",  L"\f",
                                                L"\x1A", L"\x3000", L"\xA0"};
        std::wstring out;
        for (int n = Pick(6) < 4 ? 0 : 1 + Pick(2); n > 0; --n) out += OneOf(blanks);
        return out;
    }

    std::wstring Cased(const std::wstring &name) {
        std::wstring out = name;
        // Changes one name in three, flipping about half of its letters. XOR with 0x20 turns T
        // (0x54) into t (0x74), but would turn the underscore (0x5F) into 0x7F, so only ASCII
        // letters are touched.
        if (Pick(3) == 0)
            for (wchar_t &c : out)
                if (Pick(2) && ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'))) c ^= 0x20;
        return out;
    }

    std::wstring SectionLine() {
        static const wchar_t *const sections[] = {
            L"[Settings]",   L"[Settings]",     L"[Settings]",  L"[settings]",
            L"[ Settings ]", L"[Settings]junk", L"[Settings]]", L"[Other]",
            L"[other]",      L"[Settings",      L"[]",          L"[Set tings]"};
        return Blanks() + Cased(OneOf(sections)) + Blanks();
    }

    std::wstring Number() {
        static const wchar_t *const numbers[] = {
            L"0",   L"1",           L"95000",      L"4294967295", L"4294967296", L"-1",    L"-17",
            L"+3",  L"0x1f",        L"0X1F",       L"0o17",       L"0b11",       L"12abc", L"",
            L"007", L"99999999999", L"2147483648", L"0x",         L"- 4",        L"1e3"};
        std::wstring n = OneOf(numbers);
        // One number in five is quoted. The closing quote is drawn apart from the opening one and
        // is missing once in four, so 0x1f can become "0x1f' or '0x1f.
        if (Pick(5) == 0)
            n = (Pick(2) ? L"\"" : L"'") + n + (Pick(4) ? (Pick(2) ? L"\"" : L"'") : L"");
        return n;
    }

    std::wstring CountValue() {
        // No count exceeds 3, which stays well below the limit of 64 in ExpectSameAnswers;
        // -2147483648 passes it as a negative number.
        static const wchar_t *const counts[] = {L"0",    L"1",    L"2",   L"3",          L"-1",
                                                L"2abc", L"0x2",  L"'2'", L"\"3\"",      L"",
                                                L"+2",   L"0b11", L" 2",  L"-2147483648"};
        return OneOf(counts);
    }

    std::wstring Title() {
        static const wchar_t *const titles[] = {
            L"Opening",          L"第2章", L"\"quoted\"", L"'single'", L"\"open",     L"a=b",
            L"  spaced  ",       L"",      L"\"\"",       L"'",        L"[Settings]", L"Count=9",
            L"emoji \U0001F3AC", L"café"};
        // One title in twelve is 1018 to 1027 units long, on both sides of the 1022 that a buffer
        // of 1023 holds. It carries no quotes, because Wine and the reader differ on a quoted
        // title of 1022.
        if (Pick(12) == 0)
            return std::wstring(1018 + Pick(10), static_cast<wchar_t>(L'a' + Pick(26)));
        return OneOf(titles);
    }

    std::wstring Line() {
        static const wchar_t *const bases[] = {L"Time_", L"PosLow_", L"PosHigh_", L"PowHigh_",
                                               L"Text_"};
        static const wchar_t *const others[] = {L"Count",   L"Count",   L"Key",
                                                L";Count",  L";Text_0", L"Time_00",
                                                L"Text_01", L"=",       L"Time_-1"};
        std::wstring name, value;
        const int kind = Pick(10);
        // Seven lines in ten hold a chapter key with an index of 0 to 3. As counts end at 3, index
        // 3 lies past the last chapter counted.
        if (kind < 7) {
            const std::wstring base = OneOf(bases);
            name = base + std::to_wstring(Pick(4));
            value = base == L"Text_" ? Title() : Number();
        } else {
            name = OneOf(others);
            // The name is compared before Cased changes it, so a drawn Count key gets its value
            // from the small counts.
            value = name == L"Count" ? CountValue() : Number();
        }
        std::wstring line = Blanks() + Cased(name) + Blanks();
        if (Pick(10) != 0) line += L"=" + Blanks() + value + Blanks();
        return line;
    }

    std::wstring LineEnd() {
        static const wchar_t *const ends[] = {L"\r\n", L"\r\n", L"\r\n",  L"\n",
                                              L"\r",   L"\n\r", L"\r\r\n"};
        return OneOf(ends);
    }

    std::wstring Text() {
        std::wstring text;
        if (Pick(5) == 0) text += Line() + LineEnd();
        for (int sections = 1 + Pick(3); sections > 0; --sections) {
            text += SectionLine() + LineEnd();
            for (int lines = Pick(14); lines > 0; --lines)
                text += (Pick(12) ? Line() : Blanks()) + LineEnd();
        }
        // One file in four loses its final line end, along with empty lines before it. The text
        // holds at least one section line, so the search finds a character to stop at.
        if (Pick(4) == 0) text.erase(text.find_last_not_of(L"\r\n") + 1);
        return text;
    }

    // Stray units at random places, none a digit, so that no count grows.
    void Scatter(std::wstring &text) {
        // Pick(10) below must match the number of units here.
        static const wchar_t strays[] = {L'\0', L'\r', L'\n',  L'=',   L'[',
                                         L']',  L'"',  0xFFFF, 0xD800, 0xFEFF};
        if (text.empty()) return;
        // Overwrites in place, so the length stays the same while a stray may break a line end, a
        // header or a key.
        for (int n = 1 + Pick(3); n > 0; --n)
            text[static_cast<size_t>(Pick(static_cast<int>(text.size())))] = strays[Pick(10)];
    }

    std::mt19937 m_Random;
};

TEST_F(ProfileDifferentialTest, GeneratedFilesReadAlike) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        CFileGenerator generator(seed);
        ExpectSameAnswers(generator.Bytes(), false);
        // HasFailure also sees an ASSERT that ended only ExpectSameAnswers, after which the loop
        // would otherwise go on to the next seed.
        if (HasFailure()) break;  // one reproducible seed is enough to go on
    }
}

}  // namespace
