// One reader per chapter-list format: a probe that knows the format's
// content when it sees its start, and the reader of the whole list.
#pragma once

#include <string>

#include "import/ListText.h"

// The list as bytes and as decoded text: XML decodes itself.
struct CListInput {
    const std::string &m_Bytes;
    const std::wstring &m_Text;
};

struct CListReader {
    ChapterListFormat m_Format;
    // start: the text from its first character that is no blank or break.
    bool (*m_Probe)(ListText start);
    // Adds the list's chapters to list; false with the problem.
    bool (*m_Read)(const CListInput &input, CListBuilder &list, CProblem &problem);
};

extern const CListReader kOgmListReader;
extern const CListReader kFfMetadataListReader;
extern const CListReader kMatroskaListReader;
extern const CListReader kTextListReader;
