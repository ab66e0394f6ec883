#include "import/ChapterImport.h"

#include <utility>

std::vector<CTimedPoint> KnownPointsOf(const CChapterData &chapters) {
    std::vector<CTimedPoint> points;
    CChapterInfo chapter;
    for (int i = 0; chapters.GetAt(i, chapter); ++i)
        points.push_back(CTimedPoint{chapter.m_Time, PositionOf(chapter)});
    return points;
}

namespace {

// Remembers whether the work was asked to stop.
class CStopWatch : public CJobProgress {
public:
    explicit CStopWatch(CJobProgress *inner) : m_pInner(inner) {}
    bool Report(ULONGLONG done, ULONGLONG total) override {
        if (m_pInner != nullptr && !m_pInner->Report(done, total)) m_fStopped = true;
        return !m_fStopped;
    }
    bool Stopped() const { return m_fStopped; }

private:
    CJobProgress *m_pInner;
    bool m_fStopped = false;
};

CProblem ProblemAbout(ProblemCode code, const std::wstring &file) {
    CProblem problem = MakeProblem(code);
    problem.m_File = file;
    return problem;
}

bool Import(const std::wstring &listPath, ChapterListFormat format,
            const std::wstring &recordingPath, const std::vector<CTimedPoint> &knownPoints,
            CImportedChapters &imported, std::wstring &reason, CProblem &problem,
            CJobProgress *progress) {
    std::vector<CListedChapter> listed;
    if (!ReadChapterList(listPath, format, listed, reason)) {
        problem = ProblemAbout(ProblemCode::kNotAList, listPath);
        return false;
    }
    if (progress != nullptr && !progress->Report(0, 0)) {
        problem = ProblemAbout(ProblemCode::kCancelled, recordingPath);
        return false;
    }
    std::vector<DWORD> times;
    times.reserve(listed.size());
    for (const CListedChapter &c : listed) times.push_back(c.m_Time);
    std::vector<ULONGLONG> positions;
    MappingMethod method = MappingMethod::kClock;
    CStopWatch watch(progress);
    if (!MapTimesToPositions(recordingPath, times, knownPoints, positions, method, reason,
                             progress != nullptr ? &watch : nullptr)) {
        const bool stopped = watch.Stopped();
        problem = ProblemAbout(stopped                           ? ProblemCode::kCancelled
                               : method == MappingMethod::kClock ? ProblemCode::kBeyondEnd
                               : knownPoints.empty()             ? ProblemCode::kNoKnownPoints
                                                                 : ProblemCode::kClockUnreadable,
                               recordingPath);
        return false;
    }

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

}  // namespace

bool ImportChapterList(const std::wstring &listPath, ChapterListFormat format,
                       const std::wstring &recordingPath,
                       const std::vector<CTimedPoint> &knownPoints, CImportedChapters &imported,
                       std::wstring &reason) {
    CProblem problem;
    return Import(listPath, format, recordingPath, knownPoints, imported, reason, problem, nullptr);
}

bool ImportChapterList(const std::wstring &listPath, ChapterListFormat format,
                       const std::wstring &recordingPath,
                       const std::vector<CTimedPoint> &knownPoints, CImportedChapters &imported,
                       CProblem &problem, CJobProgress *progress) {
    std::wstring reason;
    return Import(listPath, format, recordingPath, knownPoints, imported, reason, problem,
                  progress);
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
