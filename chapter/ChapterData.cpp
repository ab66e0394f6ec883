#include "chapter/ChapterData.h"

// Not built yet.
DWORD CChapterData::GetCount() const { return static_cast<DWORD>(m_List.size()); }
void CChapterData::Add(const CChapterInfo &info) { m_List.push_back(info); }
bool CChapterData::GetAt(int, CChapterInfo &) const { return false; }
bool CChapterData::FindNext(DWORD, DWORD, CChapterInfo &, int *) const { return false; }
bool CChapterData::FindPrev(DWORD, DWORD, CChapterInfo &, int *) const { return false; }
CChapterData *CChapterData::Load(const std::wstring &) { return new CChapterData; }
bool CChapterData::Save(const std::wstring &) const { return false; }
void GetChapterFilePath(const std::wstring &, std::wstring &chapterPath) { chapterPath.clear(); }
