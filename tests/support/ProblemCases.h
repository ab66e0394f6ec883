// Rows of a message table's test: a problem code, the facts it carries, and
// the words each language's sentence must hold. Both tables are tested from
// rows of this shape.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "report/Problem.h"

namespace testing_support {
namespace problem_cases {

const wchar_t kRecording[] = L"D:\\録画\\news.ts";

// Which facts a problem carries, besides its code.
enum Facts { kNoFacts = 0, kLine = 1, kXmlPlace = 2, kFile = 4, kError = 8, kTimes = 16 };

struct CCase {
    ProblemCode m_Code;
    int m_Facts;
    ULONGLONG m_Value;
    std::vector<std::wstring> m_English;
    std::vector<std::wstring> m_Japanese;
};

// The problem of a row, its facts filled with the values the rows expect:
// line 3, XML line 4 column 7, kRecording, access denied, 00:25:00.000 of
// 01:00:00.000.
inline CProblem ProblemOf(const CCase &c) {
    CProblem problem = MakeProblem(c.m_Code);
    if (c.m_Facts & kLine) problem.m_Line = 3;
    if (c.m_Facts & kXmlPlace) {
        problem.m_Line = 4;
        problem.m_Column = 7;
    }
    if (c.m_Facts & kFile) problem.m_File = kRecording;
    if (c.m_Facts & kError) problem.m_SystemError = ERROR_ACCESS_DENIED;
    if (c.m_Facts & kTimes) {
        problem.m_Time = 1500000;
        problem.m_EndTime = 3600000;
    }
    problem.m_Value = c.m_Value;
    return problem;
}

}  // namespace problem_cases
}  // namespace testing_support
