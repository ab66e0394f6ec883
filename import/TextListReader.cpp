// text: "time<TAB>title" lines, the time as the chapter lists show it.
#include "import/ListReaders.h"

namespace {

// The first line's time: a time that is merely too late is still a time.
bool Probe(ListText start) {
    const ListText line = start.substr(0, start.find_first_of(L"\r\n"));
    DWORD ms;
    return ParseClock(Trimmed(line.substr(0, line.find(L'\t'))), ms) != TimeResult::kBad;
}

// A time may stand on a line of its own, its title then on the next line
// after a tab (the time as the lists once gave it, with its line feed).
bool Read(const CListInput &input, CListBuilder &list, CProblem &problem) {
    CLines lines(input.m_Text, false);
    ListText line;
    bool awaitingTitle = false;
    while (lines.Next(line)) {
        if (awaitingTitle && !line.empty() && line[0] == L'\t') {
            list.Last().m_Title = ListedTitle(line.substr(1));
            awaitingTitle = false;
            continue;
        }
        awaitingTitle = false;
        if (Trimmed(line).empty()) continue;
        const size_t tab = line.find(L'\t');
        DWORD ms;
        if (!TimeAtLine(line.substr(0, tab), lines.Number(), ms, problem)) return false;
        const ListText title = tab == ListText::npos ? ListText() : line.substr(tab + 1);
        if (!list.Add(ms, title, problem)) return false;
        awaitingTitle = tab == ListText::npos;
    }
    return true;
}

}  // namespace

const CListReader kTextListReader = {ChapterListFormat::kText, Probe, Read};
