#include "import/ChapterImport.h"

#include <utility>

std::vector<CTimedPoint> KnownPointsOf(const CChapterData &chapters) {
    std::vector<CTimedPoint> points;
    CChapterInfo chapter;
    for (int i = 0; chapters.GetAt(i, chapter); ++i)
        points.push_back(CTimedPoint{chapter.m_Time, PositionOf(chapter)});
    return points;
}

bool ImportChapterList(const std::wstring &listPath, ChapterListFormat format,
                       const std::wstring &recordingPath,
                       const std::vector<CTimedPoint> &knownPoints, CImportedChapters &imported,
                       CProblem &problem, CJobProgress *progress) {
    problem = CProblem();
    std::vector<CListedChapter> listed;
    std::wstring reason;
    if (!ReadChapterList(listPath, format, listed, reason)) {
        problem = MakeProblem(ProblemCode::kNotAList);
        problem.m_File = listPath;
        problem.m_Reason = reason;
        return false;
    }
    std::vector<DWORD> times;
    times.reserve(listed.size());
    for (const CListedChapter &c : listed) times.push_back(c.m_Time);
    std::vector<ULONGLONG> positions;
    MappingMethod method = MappingMethod::kClock;
    if (!MapTimesToPositions(recordingPath, times, knownPoints, positions, method, problem,
                             progress))
        return false;

    CImportedChapters result;
    result.m_Method = method;
    result.m_Chapters.resize(listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        CChapterInfo &chapter = result.m_Chapters[i];
        SetPosition(chapter, positions[i]);
        chapter.m_Time = listed[i].m_Time;
        chapter.m_Text = std::move(listed[i].m_Title);
    }
    imported = std::move(result);
    return true;
}

// Checked against the chapters there were before: two chapters of the list
// at one time, with their own titles, both go in.
std::vector<CChapterInfo> AddImported(CChapterData &data,
                                      const std::vector<CChapterInfo> &imported) {
    std::vector<CChapterInfo> fresh;
    for (const CChapterInfo &chapter : imported)
        if (!data.Contains(chapter.m_Time, PositionOf(chapter))) fresh.push_back(chapter);
    for (const CChapterInfo &chapter : fresh) data.AddByPosition(chapter);
    return fresh;
}
