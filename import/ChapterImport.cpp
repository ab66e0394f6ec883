/*
 * Turns a chapter list file into chapters with byte positions, then merges them into existing
 * chapter data. ImportChapterList reads the list, maps its times in the recording and joins the
 * two results by index; it does not touch any chapter data itself. AddImported is the separate
 * second step, which drops the chapters whose time the data holds already. KnownPointsOf supplies
 * the time and position pairs that the mapping may need.
 */
#include "import/ChapterImport.h"

#include <algorithm>
#include <utility>

#include "import/ListText.h"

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
    std::vector<CListedChapter> listed;
    if (!ReadChapterList(listPath, format, listed, problem, progress)) return false;
    // times, positions and listed share one index from here on, so none of them may be sorted or
    // filtered before the chapters are put together.
    std::vector<DWORD> times;
    times.reserve(listed.size());
    for (const CListedChapter &c : listed) times.push_back(c.m_Time);
    std::vector<ULONGLONG> positions;
    MappingMethod method = MappingMethod::kClock;
    if (!MapTimesToPositions(recordingPath, times, knownPoints, positions, method, problem,
                             progress))
        return false;

    // Filled apart and moved into imported once complete, so that the failures above leave the
    // caller's value as it was.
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

namespace {

std::vector<DWORD> SortedTimesOf(const CChapterData &data) {
    const int count = static_cast<int>(data.GetCount());
    std::vector<DWORD> times(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) times[i] = data.TimeAt(i);
    std::sort(times.begin(), times.end());
    return times;
}

}  // namespace

bool HasChapterAt(const CChapterData &data, DWORD time) {
    const int count = static_cast<int>(data.GetCount());
    for (int i = 0; i < count; ++i)
        if (data.TimeAt(i) == time) return true;
    return false;
}

// Checked against the chapters there were before: two chapters of the list
// at one time, with their own titles, both go in. The times are sorted once
// and the chapters merged in one pass, so that a long list into a long file
// stays a matter of a moment.
size_t AddImported(CChapterData &data, const std::vector<CChapterInfo> &imported, int *pFirst) {
    const std::vector<DWORD> times = SortedTimesOf(data);
    // Pointers into imported, which must stay unchanged until AddByPosition has returned.
    std::vector<const CChapterInfo *> fresh;
    fresh.reserve(imported.size());
    for (const CChapterInfo &chapter : imported)
        if (!std::binary_search(times.begin(), times.end(), chapter.m_Time))
            fresh.push_back(&chapter);
    // Called even when nothing is fresh, so that *pFirst gets its answer for that case too.
    const int first = data.AddByPosition(fresh.data(), fresh.size());
    if (pFirst != nullptr) *pFirst = first;
    return fresh.size();
}
