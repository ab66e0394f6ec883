// A look at the chapter file of the recording played, on the worker, for the
// skip watch: the host's thread looks at no file in the watch, and the
// chapters skipped still follow the file as a command follows it, by its
// stamp.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "chapter/ChapterData.h"
#include "jobs/Job.h"
#include "win/FileStamp.h"

class CChapterLookJob : public CJob {
public:
    typedef std::function<void(CChapterLookJob &)> DoneFunc;

    // known: the stamp of the chapters the session holds for the recording
    // (none: it holds none of its own); they are read only when the file's
    // stamp is another. done runs on the host's thread.
    CChapterLookJob(const std::wstring &recording, const std::wstring &chapterFile,
                    const CFileStamp &known, DoneFunc done);

    void Run(CJobProgress &progress) override;
    void Apply() override;

    const std::wstring &Recording() const { return m_Recording; }
    // The file's stamp is another than known, and the chapters were read.
    bool Changed() const { return m_fChanged; }
    const CFileStamp &Stamp() const { return m_Stamp; }
    // Null when the file is not there (or could not be loaded).
    std::shared_ptr<CChapterData> &Chapters() { return m_pChapters; }

private:
    std::wstring m_Recording;
    std::wstring m_ChapterFile;
    CFileStamp m_Known;
    DoneFunc m_Done;
    bool m_fChanged;
    CFileStamp m_Stamp;
    std::shared_ptr<CChapterData> m_pChapters;
};
