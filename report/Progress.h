// How long work reports how far it is and learns that it should stop.
#pragma once

#include <windows.h>

class CJobProgress {
public:
    virtual ~CJobProgress() = default;
    // Called now and then on the thread doing the work, with the bytes done of
    // those it expects to read. False asks the work to stop: it then gives up
    // with ProblemCode::kCancelled and changes nothing.
    virtual bool Report(ULONGLONG done, ULONGLONG total) = 0;
    // Whether the work is asked to stop, for steps that have no bytes to
    // report (a list's parse), without changing how far it is.
    virtual bool Cancelled() const { return false; }
    // The file the work reads from now on; null once it reads none, before
    // the file is closed. A stop cancels a read of it under way, which a
    // disk that does not answer or a network share may hold for long.
    virtual void Reading(HANDLE /*file*/) {}
};

// Names the file to progress while it lives.
class CReadingFile {
public:
    CReadingFile(CJobProgress *progress, HANDLE file) : m_Progress(progress) {
        if (m_Progress != nullptr) m_Progress->Reading(file);
    }
    virtual ~CReadingFile() {
        if (m_Progress != nullptr) m_Progress->Reading(nullptr);
    }
    CReadingFile(const CReadingFile &) = delete;
    CReadingFile &operator=(const CReadingFile &) = delete;

private:
    CJobProgress *m_Progress;
};
