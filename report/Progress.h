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
};
