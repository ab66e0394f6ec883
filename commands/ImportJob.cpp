/*
 * Carries one list import: Run stores the outcome in the members, and Apply then hands the whole
 * job to the callback.
 */
#include "commands/ImportJob.h"

#include <utility>

CImportJob::CImportJob(const std::wstring &listPath, const std::wstring &recording,
                       std::vector<CTimedPoint> points, DoneFunc done)
    : m_ListPath(listPath),
      m_Recording(recording),
      m_Points(std::move(points)),
      m_Done(std::move(done)),
      m_fRead(false) {}

void CImportJob::Run(CJobProgress &progress) {
    m_fRead = ImportChapterList(m_ListPath, ChapterListFormat::kAuto, m_Recording, m_Points,
                                m_Imported, m_Problem, &progress);
}

void CImportJob::Apply() {
    // Calling an empty std::function would throw.
    if (m_Done) m_Done(*this);
}
