/*
 * Keeps the recording's path, its chapter file and its chapters in step. Follow and Forget change
 * all three together; Save writes a file first and reloads the chapters only when that file is the
 * session's own, and AddChapter saves through it. Each change of the list goes through
 * ReplaceChapters, which raises a counter that RememberJump copies and JumpIndex compares.
 */
#include "commands/ChapterSession.h"

#include <shlwapi.h>

#include <utility>

#include "chapter/ChapterFile.h"
#include "import/ChapterImport.h"

// Both counters start at 0, yet JumpIndex still fails at first, as there are no chapters; the
// first replacement then sets the counters apart until RememberJump runs.
CChapterSession::CChapterSession()
    : m_ChaptersGeneration(0), m_CurrentIndex(0), m_JumpGeneration(0), m_LastPrevTick(0) {}

void CChapterSession::Follow(const std::wstring &recording) {
    if (recording.empty()) {
        Forget();
        return;
    }
    if (recording == m_Recording) return;

    // Everything that can fail comes before the first change, so an
    // out-of-memory failure leaves the old recording and its chapters.
    std::wstring name = recording;
    std::wstring chapterFile = ChapterFileOf(recording);
    std::unique_ptr<CChapterData> chapters;
    if (!chapterFile.empty() && ::PathFileExistsW(chapterFile.c_str()))
        chapters = CChapterData::Load(chapterFile);

    ReplaceChapters(std::move(chapters));
    m_Recording.swap(name);
    m_ChapterFile.swap(chapterFile);
}

void CChapterSession::Forget() {
    ReplaceChapters(nullptr);
    m_Recording.clear();
    m_ChapterFile.clear();
}

std::wstring CChapterSession::ChapterFileOf(const std::wstring &recording) const {
    std::wstring chapterFile;
    GetChapterFilePath(m_ChapterFolder, recording, chapterFile);
    return chapterFile;
}

std::unique_ptr<CChapterData> CChapterSession::Read(const std::wstring &chapterFile) const {
    return CChapterData::Load(chapterFile);
}

bool CChapterSession::Save(const std::wstring &chapterFile, const CChapterData &chapters) {
    if (!chapters.Save(chapterFile)) return false;
    if (!IsOwnChapterFile(chapterFile)) return true;
    // What the file now holds, as a load reads it back, and nothing else.
    std::unique_ptr<CChapterData> saved = CChapterData::Load(chapterFile);
    // A failed reload keeps the chapters in memory as they were, though the file is written and
    // the result is still true.
    if (saved) ReplaceChapters(std::move(saved));
    return true;
}

bool CChapterSession::AddChapter(const CChapterInfo &chapter, bool &added) {
    added = false;
    if (m_ChapterFile.empty()) return false;
    // From the file, not from memory: chapters that another program wrote
    // since they were loaded stay.
    CChapterData chapters;
    CProblem problem;
    if (!CChapterFile::ReadForUpdate(m_ChapterFile, chapters, problem)) return false;
    // An empty result means that nothing went in, so the file is left unwritten and added stays
    // false.
    if (AddImported(chapters, {chapter}).empty()) return true;
    if (!Save(m_ChapterFile, chapters)) return false;
    added = true;
    return true;
}

bool CChapterSession::IsOwnChapterFile(const std::wstring &chapterFile) const {
    return IsSameChapterFile(m_ChapterFile, chapterFile);
}

void CChapterSession::ReplaceChapters(std::unique_ptr<CChapterData> chapters) {
    m_pChapters = std::move(chapters);
    ++m_ChaptersGeneration;
}

void CChapterSession::RememberJump(int index) {
    m_CurrentIndex = index;
    m_JumpGeneration = m_ChaptersGeneration;
}

bool CChapterSession::JumpIndex(int &index) const {
    // For example, index 2 remembered under count 3 is refused once a save has reloaded the list
    // and raised the count to 4, even if chapter 2 still exists.
    if (m_JumpGeneration != m_ChaptersGeneration || m_pChapters == nullptr || m_CurrentIndex < 0 ||
        static_cast<DWORD>(m_CurrentIndex) >= m_pChapters->GetCount())
        return false;
    index = m_CurrentIndex;
    return true;
}
