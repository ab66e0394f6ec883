#include "link/Tavrel.h"

// Not built yet: every operation fails.
CLock::CLock(HANDLE) : m_hMutex(nullptr), m_fLocked(FALSE) {}
CLock::CLock(CLock &&other) : m_hMutex(other.m_hMutex), m_fLocked(other.m_fLocked) {
    other.m_hMutex = nullptr;
    other.m_fLocked = FALSE;
}
CLock::~CLock() {}

ITavrel::ITavrel() {}
ITavrel::~ITavrel() { Close(); }
bool ITavrel::Open(DWORD) { return false; }
void ITavrel::Close() {}
bool ITavrel::GetFileName(std::wstring &) { return false; }
bool ITavrel::GetPosition(DWORD &, DWORD &) { return false; }
bool ITavrel::GetTime(DWORD &) { return false; }
bool ITavrel::RequestSeek(DWORD, DWORD) { return false; }
