#include "skip/SkipTitles.h"

#include "chapter/ChapterData.h"

namespace {

// Both widths: a user typing with the input method on writes the full-width
// ones.
bool IsAnyRun(wchar_t c) { return c == L'*' || c == L'\xFF0A'; }
bool IsAnyOne(wchar_t c) { return c == L'?' || c == L'\xFF1F'; }

const DWORD kFoldFlags = LCMAP_FULLWIDTH | LCMAP_LOWERCASE;

}  // namespace

std::wstring FoldTitle(const wchar_t *text, size_t length) {
    if (length == 0) return std::wstring();
    const int units = static_cast<int>(length);
    const int needed = ::LCMapStringEx(LOCALE_NAME_INVARIANT, kFoldFlags, text, units, nullptr, 0,
                                       nullptr, nullptr, 0);
    // A text the system cannot map is compared as it stands.
    if (needed <= 0) return std::wstring(text, length);
    std::wstring folded(static_cast<size_t>(needed), L'\0');
    const int written = ::LCMapStringEx(LOCALE_NAME_INVARIANT, kFoldFlags, text, units, &folded[0],
                                        needed, nullptr, nullptr, 0);
    if (written <= 0) return std::wstring(text, length);
    folded.resize(static_cast<size_t>(written));
    return folded;
}

CSkipTitles::CSkipTitles(const std::vector<std::wstring> &patterns) {
    for (const std::wstring &pattern : patterns) {
        if (pattern.find_first_not_of(L" \t\x3000") == pattern.npos) continue;
        m_Patterns.push_back(Compile(pattern));
    }
}

// Each run of plain characters is folded on its own, so that no mapping can
// turn a wildcard into a plain character or the other way round.
CSkipTitles::CPattern CSkipTitles::Compile(const std::wstring &pattern) {
    CPattern compiled;
    size_t start = 0;
    auto flush = [&](size_t end) {
        const std::wstring folded = FoldTitle(pattern.c_str() + start, end - start);
        compiled.insert(compiled.end(), folded.begin(), folded.end());
    };
    for (size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        if (!IsAnyRun(c) && !IsAnyOne(c)) continue;
        flush(i);
        start = i + 1;
        // Runs of * are one: the match below then backtracks once per star.
        if (IsAnyRun(c) && !compiled.empty() && compiled.back() == kAnyRun) continue;
        compiled.push_back(IsAnyRun(c) ? kAnyRun : kAnyOne);
    }
    flush(pattern.size());
    return compiled;
}

bool CSkipTitles::Matches(const wchar_t *title, size_t length) const {
    if (m_Patterns.empty()) return false;
    const std::wstring folded = FoldTitle(title, length);
    for (const CPattern &pattern : m_Patterns)
        if (Match(pattern, folded.c_str(), folded.size())) return true;
    return false;
}

// The usual match with one point to come back to: the last * seen takes one
// more character each time what follows it fails. ? takes one character, a
// pair of surrogates whole.
bool CSkipTitles::Match(const CPattern &pattern, const wchar_t *text, size_t length) {
    size_t p = 0, t = 0;
    size_t starP = pattern.size(), starT = 0;
    auto step = [&](size_t at) {
        return at + 1 < length && IsHighSurrogate(text[at]) && IsLowSurrogate(text[at + 1])
                   ? at + 2
                   : at + 1;
    };
    while (t < length) {
        if (p < pattern.size() && pattern[p] == kAnyRun) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == kAnyOne) {
            ++p;
            t = step(t);
        } else if (p < pattern.size() && pattern[p] == static_cast<int>(text[t])) {
            ++p;
            ++t;
        } else if (starP != pattern.size()) {
            p = starP + 1;
            t = starT = step(starT);
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == kAnyRun) ++p;
    return p == pattern.size();
}
