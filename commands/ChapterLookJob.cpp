#include "commands/ChapterLookJob.h"

#include <utility>

#include "commands/ChapterSession.h"

CChapterLookJob::CChapterLookJob(const std::wstring &recording, const std::wstring &chapterFile,
                                 const CFileStamp &known, DoneFunc done)
    : m_Recording(recording),
      m_ChapterFile(chapterFile),
      m_Known(known),
      m_Done(std::move(done)),
      m_fChanged(false) {}

// The stamp is taken before the read, as Follow takes it: a write between
// the two shows as a change at the next look.
void CChapterLookJob::Run(CJobProgress & /*progress*/) {
    m_Stamp = FileStampOf(m_ChapterFile);
    if (m_Stamp == m_Known) return;
    m_pChapters = LoadChapterFile(m_ChapterFile, m_Stamp);
    m_fChanged = true;
}

void CChapterLookJob::Apply() {
    if (m_Done) m_Done(*this);
}
