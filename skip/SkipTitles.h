// The titles of the chapters to skip: each a pattern that a chapter's title
// matches whole, letter case and full-width or half-width forms aside
// (「ＣＭ」, 「cm」 and 「CM」 are one), with * standing for any run of
// characters and ? for any one character, in either width.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CSkipTitles {
public:
    CSkipTitles() = default;
    // Blank patterns are left out.
    explicit CSkipTitles(const std::vector<std::wstring> &patterns);

    bool Empty() const { return m_Patterns.empty(); }
    bool Matches(const wchar_t *title, size_t length) const;
    bool Matches(const std::wstring &title) const { return Matches(title.c_str(), title.size()); }

private:
    // A pattern's units, folded; the two wildcards are kept as values no
    // UTF-16 unit has.
    typedef std::vector<int> CPattern;
    static constexpr int kAnyRun = -1;
    static constexpr int kAnyOne = -2;

    static CPattern Compile(const std::wstring &pattern);
    static bool Match(const CPattern &pattern, const wchar_t *text, size_t length);

    std::vector<CPattern> m_Patterns;
};

// A title as the patterns compare it: full-width forms throughout (so that
// half-width katakana with their sound marks become one character each) and
// small letters.
std::wstring FoldTitle(const wchar_t *text, size_t length);

// What the dialogs and the watch follow: whether chapters are skipped, by
// which titles, and a count that changes with every change of either.
struct CSkipRule {
    bool m_fOn = false;
    CSkipTitles m_Titles;
    unsigned m_Version = 0;

    bool Skips() const { return m_fOn && !m_Titles.Empty(); }
};
