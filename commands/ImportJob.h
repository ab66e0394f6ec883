// A chapter list read into a recording on the worker: the edit dialog's
// import and the pickup of a list beside the recording.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "import/ChapterImport.h"
#include "jobs/Job.h"

class CImportJob : public CJob {
public:
    typedef std::function<void(CImportJob &)> DoneFunc;

    // done runs on the host's thread with the job's result.
    CImportJob(const std::wstring &listPath, const std::wstring &recording,
               std::vector<CTimedPoint> points, DoneFunc done);

    void Run(CJobProgress &progress) override;
    void Apply() override;

    const std::wstring &ListPath() const { return m_ListPath; }
    const std::wstring &Recording() const { return m_Recording; }
    bool Read() const { return m_fRead; }
    const CImportedChapters &Imported() const { return m_Imported; }
    const CProblem &Problem() const { return m_Problem; }

private:
    std::wstring m_ListPath;
    std::wstring m_Recording;
    std::vector<CTimedPoint> m_Points;
    DoneFunc m_Done;
    bool m_fRead;
    CImportedChapters m_Imported;
    CProblem m_Problem;
};
