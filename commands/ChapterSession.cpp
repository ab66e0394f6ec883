#include "commands/ChapterSession.h"

#include <utility>

#include "chapter/ChapterFile.h"
#include "import/ChapterImport.h"

CChapterSession::CChapterSession()
    : m_ChaptersGeneration(0),
      m_CurrentIndex(0),
      m_JumpGeneration(0),
      m_LastPrevTick(0) {}

std::shared_ptr<CChapterData> LoadChapterFile(const std::wstring &chapterFile,
                                              const CFileStamp &stamp) {
    if (!stamp.m_fExists) return nullptr;
    return std::shared_ptr<CChapterData>(CChapterData::Load(chapterFile));
}

// The stamp is taken before each read: a write between the two shows as a
// change at the next look, and is read then.
void CChapterSession::Follow(const std::wstring &recording) {
    if (recording.empty()) {
        Forget();
        return;
    }
    if (recording == m_Recording) {
        // One look at the file's entry: a console import or another host
        // wrote it since it was read.
        const CFileStamp stamp = FileStampOf(m_ChapterFile);
        if (stamp != m_Stamp) ReplaceChapters(LoadChapterFile(m_ChapterFile, stamp), stamp);
        return;
    }
    // Everything that can fail comes before the first change, so an
    // out-of-memory failure leaves the old recording and its chapters.
    std::wstring name = recording;
    std::wstring chapterFile = ChapterFileOf(recording);
    const CFileStamp stamp = FileStampOf(chapterFile);
    std::shared_ptr<CChapterData> chapters = LoadChapterFile(chapterFile, stamp);
    ReplaceChapters(std::move(chapters), stamp);
    m_Recording.swap(name);
    m_ChapterFile.swap(chapterFile);
}

void CChapterSession::Adopt(const std::wstring &recording, std::shared_ptr<CChapterData> chapters,
                            const CFileStamp &stamp) {
    if (recording.empty()) return;
    if (recording == m_Recording) {
        if (stamp != m_Stamp) ReplaceChapters(std::move(chapters), stamp);
        return;
    }
    std::wstring name = recording;
    std::wstring chapterFile = ChapterFileOf(recording);
    ReplaceChapters(std::move(chapters), stamp);
    m_Recording.swap(name);
    m_ChapterFile.swap(chapterFile);
}

void CChapterSession::Forget() {
    ReplaceChapters(nullptr, CFileStamp());
    m_Recording.clear();
    m_ChapterFile.clear();
}

std::wstring CChapterSession::ChapterFileOf(const std::wstring &recording) const {
    std::wstring chapterFile;
    GetChapterFilePath(m_ChapterFolder, recording, chapterFile);
    return chapterFile;
}

CChapterRead CChapterSession::Read(const std::wstring &chapterFile) {
    CChapterRead read;
    const bool own = IsOwnChapterFile(chapterFile);
    const CFileStamp stamp = FileStampOf(chapterFile);
    if (own && m_pChapters && stamp == m_Stamp) {
        read.m_pChapters = m_pChapters;
        return read;
    }
    std::shared_ptr<CChapterData> chapters(new CChapterData);
    if (stamp.m_fExists && !chapterFile.empty())
        CChapterFile::Read(chapterFile, *chapters, read.m_Problem);
    // The commands' own chapters follow the file at their next command.
    read.m_pChapters = std::move(chapters);
    return read;
}

CChapterUpdate CChapterSession::Update(const std::wstring &chapterFile,
                                       const ChapterChange &change) {
    CChapterUpdateOptions options;
    options.m_Folder = m_ChapterFolder;
    CChapterUpdate update = UpdateChapterFile(chapterFile, change, options);
    TakeUpdate(chapterFile, update);
    return update;
}

// Nothing written to a file read as it was: the chapters in memory and the
// memory of the last jump stay.
void CChapterSession::TakeUpdate(const std::wstring &chapterFile, CChapterUpdate &update) {
    if (update.m_pChapters && IsOwnChapterFile(chapterFile) &&
        (update.m_fWritten || update.m_Stamp != m_Stamp))
        ReplaceChapters(std::shared_ptr<CChapterData>(std::move(update.m_pChapters)),
                        update.m_Stamp);
}

// The edited list goes in whole, the user's deletions and titles with it;
// of what the file holds now only the chapters that arrived since the read
// are added.
CProblem CChapterSession::Save(const std::wstring &chapterFile, const CChapterData &edited,
                               const CChapterData &read) {
    return Update(chapterFile,
                  [&](CChapterFileNow &now) {
                      std::unique_ptr<CChapterData> saved = edited.Copy();
                      KeepArrived(*saved, read, now.m_Chapters);
                      now.m_Chapters.Swap(*saved);
                      return true;
                  })
        .m_Problem;
}

// From the file, not from memory: chapters that another program wrote
// since they were loaded stay.
CProblem CChapterSession::AddChapter(const CChapterInfo &chapter, bool &added) {
    added = false;
    if (m_ChapterFile.empty()) {
        CProblem problem = MakeProblem(ProblemCode::kFileWrite);
        problem.m_SystemError = ERROR_INVALID_NAME;
        return problem;
    }
    const CChapterUpdate update = Update(m_ChapterFile, [&](CChapterFileNow &now) {
        return AddImported(now.m_Chapters, {chapter}) > 0;
    });
    added = update.m_fWritten;
    return update.m_Problem;
}

bool CChapterSession::IsOwnChapterFile(const std::wstring &chapterFile) const {
    return IsSameChapterFile(m_ChapterFile, chapterFile);
}

void CChapterSession::ReplaceChapters(std::shared_ptr<CChapterData> chapters,
                                      const CFileStamp &stamp) {
    m_pChapters = std::move(chapters);
    m_Stamp = stamp;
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
