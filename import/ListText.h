// What the chapter-list readers share: the decoding of the bytes, lines,
// times in the lists' clock form, titles as the chapter file keeps them, and
// the list of chapters found so far with its limit.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "import/ChapterList.h"
#include "report/Problem.h"
#include "report/Progress.h"

typedef std::wstring_view ListText;

bool IsBlank(wchar_t c);
bool IsDigit(wchar_t c);
ListText Trimmed(ListText text);
bool StartsWith(ListText text, ListText prefix);
wchar_t FoldAsciiLetter(wchar_t c);
bool EqualsNoCase(ListText a, ListText b);

// As the chapter file keeps a title: each line break one space, and no more
// than kMaxTitleUnits units, ending on a whole character.
std::wstring ListedTitle(ListText raw);

enum class TimeResult { kOk, kBad, kLate };

// "H:MM:SS" with a fraction of 1 to 9 digits or none: hours of any number
// of digits, minutes and seconds of one or two below 60. The fraction is
// cut to whole milliseconds; kLate past 4,294,967,295 ms.
TimeResult ParseClock(ListText text, DWORD &ms);

// A problem at a line (1-based) of the list.
CProblem ProblemAtLine(ProblemCode code, size_t line);
// The time of a line's text (blanks around it ignored), or its problem.
bool TimeAtLine(ListText text, size_t line, DWORD &ms, CProblem &problem);

// The text of the bytes, without its byte-order mark: UTF-8 or UTF-16 by the
// mark, else UTF-8 where the bytes are UTF-8, else the Japanese code page.
std::wstring DecodeList(const std::string &bytes);

// The chapters found so far, bounded by kMaxChapterCount; and whether the
// work that reads them is asked to stop (progress, unless null, says).
class CListBuilder {
public:
    explicit CListBuilder(const CJobProgress *progress = nullptr) : m_Progress(progress) {}
    bool Cancelled() const { return m_Progress != nullptr && m_Progress->Cancelled(); }
    bool Add(DWORD time, ListText rawTitle, CProblem &problem);
    CListedChapter &Last() { return m_Chapters.back(); }
    size_t Count() const { return m_Chapters.size(); }
    std::vector<CListedChapter> &Chapters() { return m_Chapters; }

private:
    const CJobProgress *m_Progress;
    std::vector<CListedChapter> m_Chapters;
};

// Where the unit at `at` stands: its line and its column, both from 1, the
// lines ending at CR LF, LF or CR.
void LineAndColumn(const std::wstring &text, size_t at, size_t &line, size_t &column);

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

    bool Next(ListText &line);
    // The number of the line that Next gave last, from 1.
    size_t Number() const { return m_Number; }

private:
    static bool IsBreak(wchar_t c) { return c == L'\r' || c == L'\n'; }
    void CountBreak(size_t at);

    const std::wstring &m_Text;
    bool m_Escapes;
    size_t m_Pos;
    size_t m_Next;
    size_t m_Number;
};
