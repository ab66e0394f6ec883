#pragma once

#include <windows.h>

// The clock of the previous-chapter command's five-second window. Tests
// point it at a clock of their own.
typedef DWORD(WINAPI *TickCountFunc)();
extern TickCountFunc g_pfnGetTickCount;
