// ogm: "CHAPTERnn=H:MM:SS.fff" and "CHAPTERnnNAME=title".
#include <unordered_map>

#include "import/ListReaders.h"

namespace {

const ListText kKeyword = L"CHAPTER";

// A number of any length, as the key that pairs a time with its name.
std::wstring NumberKey(ListText digits) {
    while (digits.size() > 1 && digits.front() == L'0') digits.remove_prefix(1);
    // Leading zeros go but the last digit stays: "01" and "001" both give "1", and "00" gives "0".
    // Kept as text, a long number cannot overflow.
    return std::wstring(digits);
}

// Time and name may come in either order; whichever is first creates the entry, and the other
// completes it.
struct COgmPair {
    size_t m_Chapter = SIZE_MAX;  // index of the time's chapter
    size_t m_NameLine = 0;        // 0: no name yet
    std::wstring m_Name;
};

typedef std::unordered_map<std::wstring, COgmPair> OgmPairs;

bool ReadName(ListText name, size_t number, CListBuilder &list, COgmPair &pair, CProblem &problem) {
    // The line number is the test, not the text, so an empty name followed by a second one is
    // still a duplicate.
    if (pair.m_NameLine != 0) {
        problem = ProblemAtLine(ProblemCode::kOgmDuplicateName, number);
        return false;
    }
    pair.m_NameLine = number;
    pair.m_Name = ListedTitle(name);
    // The time came first and its chapter was added without a title, so the title is filled in
    // now.
    if (pair.m_Chapter != SIZE_MAX) list.Chapters()[pair.m_Chapter].m_Title = pair.m_Name;
    return true;
}

bool ReadLine(ListText line, size_t number, CListBuilder &list, OgmPairs &pairs,
              CProblem &problem) {
    // For "CHAPTER01NAME=Intro" pos ends at 9, the key is "1" and the rest is "NAME=Intro". A line
    // shorter than the keyword skips the loop and fails the test below before any substr.
    size_t pos = kKeyword.size();
    while (pos < line.size() && IsDigit(line[pos])) ++pos;
    if (!StartsWith(line, kKeyword) || pos == kKeyword.size()) {
        problem = ProblemAtLine(ProblemCode::kOgmBadLine, number);
        return false;
    }
    COgmPair &pair = pairs[NumberKey(line.substr(kKeyword.size(), pos - kKeyword.size()))];
    const ListText rest = line.substr(pos);
    if (StartsWith(rest, L"NAME=")) return ReadName(rest.substr(5), number, list, pair, problem);
    if (rest.empty() || rest[0] != L'=') {
        problem = ProblemAtLine(ProblemCode::kOgmBadLine, number);
        return false;
    }
    if (pair.m_Chapter != SIZE_MAX) {
        problem = ProblemAtLine(ProblemCode::kOgmDuplicateTime, number);
        return false;
    }
    DWORD ms;
    // The name is empty here unless its line came first.
    if (!TimeAtLine(rest.substr(1), number, ms, problem) || !list.Add(ms, pair.m_Name, problem))
        return false;
    // Relies on Add putting the new chapter at the end, and is set only once Add has succeeded.
    pair.m_Chapter = list.Count() - 1;
    return true;
}

bool Probe(ListText start) {
    return StartsWith(start, kKeyword) && start.size() > kKeyword.size() &&
           IsDigit(start[kKeyword.size()]);
}

bool Read(const CListInput &input, CListBuilder &list, CProblem &problem) {
    OgmPairs pairs;
    CLines lines(input.m_Text, false);
    ListText line;
    while (lines.Next(line)) {
        // Blanks at the end belong to a name.
        while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
        if (!Trimmed(line).empty() && !ReadLine(line, lines.Number(), list, pairs, problem))
            return false;
    }
    size_t orphan = 0;
    for (const auto &entry : pairs) {
        const size_t nameLine = entry.second.m_NameLine;
        if (entry.second.m_Chapter == SIZE_MAX && (orphan == 0 || nameLine < orphan))
            orphan = nameLine;
    }
    if (orphan == 0) return true;
    problem = ProblemAtLine(ProblemCode::kOgmNameWithoutTime, orphan);
    return false;
}

}  // namespace

const CListReader kOgmListReader = {ChapterListFormat::kOgm, Probe, Read};
