// The common controls 6 that the sandbox's manifest asks for, read from the
// built sandbox and active on this thread for as long as this lives: windows
// made meanwhile get the controls that the sandbox shows.
#pragma once

#include <windows.h>

namespace testing_support {

class CSandboxControls {
public:
    CSandboxControls();
    virtual ~CSandboxControls();
    CSandboxControls(const CSandboxControls &) = delete;
    CSandboxControls &operator=(const CSandboxControls &) = delete;
    bool IsActive() const { return m_fActive != FALSE; }

private:
    HANDLE m_Context;
    ULONG_PTR m_Cookie;
    BOOL m_fActive;
};

}  // namespace testing_support
