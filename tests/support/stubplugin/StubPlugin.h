// A plug-in DLL of the tests' own, for showing what the stand-in host does
// with a plug-in: it answers as it is told and tells the test each call it
// gets, through a function of the test program (which outlives the DLL).
#pragma once

#include <windows.h>

namespace stub_plugin {

typedef void (*LogFunc)(const char *line);

struct Behaviour {
    BOOL InitializeResult;
    LRESULT EnableResult;  // the answer to event 0 with a nonzero parameter
    LogFunc Log;
};

// Exported as "StubConfigure"; call it before the host starts the plug-in.
typedef void(WINAPI *ConfigureFunc)(const Behaviour *pBehaviour);

const WCHAR kFileName[] = L"StubPlugin.tvtp";

}  // namespace stub_plugin
