/*
 * Judges whether a line of text is in one language only, leaving quoted parts out of account since
 * they may hold anything. English is judged by character range, Japanese by looking up each Latin
 * word in a list of those allowed in both languages.
 */
#include "support/LineLanguage.h"

#include <set>

namespace testing_support {

namespace {

// The line without what stands between open and close (both included).
std::wstring Unquoted(const std::wstring &line, wchar_t open, wchar_t close) {
    // Pairs do not nest: the first close ends the quotation. With no close, the rest of the line
    // is dropped.
    std::wstring out;
    bool inside = false;
    for (wchar_t c : line) {
        if (!inside && c == open) {
            inside = true;
        } else if (inside && c == close) {
            inside = false;
        } else if (!inside) {
            out.push_back(c);
        }
    }
    return out;
}

bool IsLatinLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Hiragana and katakana, then the common CJK ideographs; Japanese punctuation does not count.
bool IsJapaneseCharacter(wchar_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF);
}

}  // namespace

bool IsWhollyEnglish(const std::wstring &line) {
    for (wchar_t c : Unquoted(line, L'"', L'"'))
        if (c >= 0x80) return false;
    return true;
}

bool IsWhollyJapanese(const std::wstring &line) {
    static const std::set<std::wstring> kShared = {L"Tavrel_ChapterExport",
                                                   L"Tavrel_ChapterImport",
                                                   L"--format",
                                                   L"--help",
                                                   L"-h",
                                                   L"-y",
                                                   L"--overwrite",
                                                   L"FORMAT",
                                                   L"CHAPTER_FILE",
                                                   L"OUTPUT_FILE",
                                                   L"CHAPTER_LIST",
                                                   L"RECORDING",
                                                   L"ogm",
                                                   L"ffmetadata",
                                                   L"matroska",
                                                   L"text",
                                                   L"OGM",
                                                   L"XML",
                                                   L"DTD",
                                                   L"MiB"};
    // Brackets go first: in 「a"b」を the lone quote mark would otherwise swallow the rest, and no
    // Japanese would be left.
    const std::wstring text = Unquoted(Unquoted(line, L'「', L'」'), L'"', L'"');
    bool japanese = false;
    std::wstring word;
    // Runs one step past the end, where a space stands in, so that a word ending the line is
    // checked too.
    for (size_t i = 0; i <= text.size(); ++i) {
        const wchar_t c = i < text.size() ? text[i] : L' ';
        japanese = japanese || IsJapaneseCharacter(c);
        // A hyphen starts a word or continues one that began with a hyphen, so "--format" is one
        // word but "ogm-text" is two. A digit only continues a word: "2" is skipped, while "mp4"
        // is looked up whole and fails.
        if (IsLatinLetter(c) || c == L'_' || (c == L'-' && (word.empty() || word[0] == L'-')) ||
            (!word.empty() && c >= L'0' && c <= L'9')) {
            word.push_back(c);
            continue;
        }
        bool letters = false;
        for (wchar_t w : word) letters = letters || IsLatinLetter(w);
        // The lookup is case-sensitive, so "ogm" and "OGM" pass but "Ogm" does not. A word of
        // hyphens alone has no letters and passes.
        if (letters && kShared.count(word) == 0) return false;
        word.clear();
    }
    // Allowed words alone are not enough: "ogm" or an empty line gives false.
    return japanese;
}

}  // namespace testing_support
