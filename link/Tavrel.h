// Client side of the playback driver's shared block, mutex and event.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "win/Resource.h"

// The driver's 468-byte block. The plug-in writes Action, SeekPosLow and
// SeekPosHigh only; the reserved ranges are the driver's own.
struct DriverSharedBlock {
    DWORD Action;
    BYTE Reserved1[12];
    DWORD CurPosLow;
    DWORD CurPosHigh;
    BYTE Reserved2[4];
    DWORD CurTime;
    BYTE Reserved3[24];
    DWORD SeekPosLow;
    DWORD SeekPosHigh;
    WCHAR FileName[202];
};

static_assert(offsetof(DriverSharedBlock, Action) == 0, "Action");
static_assert(offsetof(DriverSharedBlock, CurPosLow) == 16, "CurPosLow");
static_assert(offsetof(DriverSharedBlock, CurPosHigh) == 20, "CurPosHigh");
static_assert(offsetof(DriverSharedBlock, CurTime) == 28, "CurTime");
static_assert(offsetof(DriverSharedBlock, SeekPosLow) == 56, "SeekPosLow");
static_assert(offsetof(DriverSharedBlock, SeekPosHigh) == 60, "SeekPosHigh");
static_assert(offsetof(DriverSharedBlock, FileName) == 64, "FileName");
static_assert(sizeof(DriverSharedBlock) == 468, "DriverSharedBlock size");

namespace tavrel {
enum : DWORD {
    ACTION_SEEK = 9,
    LOCK_TIMEOUT_MS = 10000,
    FILENAME_UNITS = 202,
    FILENAME_READ_UNITS = 201,
};
extern const WCHAR MAPPING_BASE_NAME[];  // "TavrelMemMap"
extern const WCHAR MUTEX_BASE_NAME[];    // "TavrelMutex"
extern const WCHAR EVENT_BASE_NAME[];    // "TavrelPluginAction"

// "%s_%d" of a base name and a process id.
std::wstring FormatObjectName(const WCHAR *baseName, DWORD processId);
}  // namespace tavrel

// Scoped hold of the driver's mutex: waits on construction (waitMs, 0 for a
// try that does not wait), releases on every way out of the scope.
class CLock {
public:
    explicit CLock(HANDLE hMutex, DWORD waitMs = tavrel::LOCK_TIMEOUT_MS);
    CLock(CLock &&other);
    virtual ~CLock();
    CLock(const CLock &) = delete;
    CLock &operator=(const CLock &) = delete;
    CLock &operator=(CLock &&) = delete;

    HANDLE m_hMutex;
    BOOL m_fLocked;
};

class ITavrel {
public:
    ITavrel();
    virtual ~ITavrel();
    ITavrel(const ITavrel &) = delete;
    ITavrel &operator=(const ITavrel &) = delete;

    bool Open(DWORD processId);
    void Close();
    // waitMs: how long to wait for the mutex; the watch on what is played
    // passes 0 and skips its turn while the driver holds it.
    bool GetFileName(std::wstring &fileName, DWORD waitMs = tavrel::LOCK_TIMEOUT_MS);
    bool GetPosition(DWORD &posLow, DWORD &posHigh, DWORD waitMs = tavrel::LOCK_TIMEOUT_MS);
    bool GetTime(DWORD &time, DWORD waitMs = tavrel::LOCK_TIMEOUT_MS);
    // The file name, the time and the position in one hold of the mutex:
    // what the watch on playback reads each turn, for the cost of the name
    // alone.
    bool GetPlayingPoint(std::wstring &fileName, DWORD &time, DWORD &posLow, DWORD &posHigh,
                         DWORD waitMs);
    bool RequestSeek(DWORD posLow, DWORD posHigh, DWORD waitMs = tavrel::LOCK_TIMEOUT_MS);

    bool IsOpen() const { return m_pBlock.is_valid(); }

private:
    CLock Acquire(DWORD waitMs = tavrel::LOCK_TIMEOUT_MS) const {
        return CLock(m_hMutex.get(), waitMs);
    }
    DriverSharedBlock *Block() const { return static_cast<DriverSharedBlock *>(m_pBlock.get()); }

    win::unique_handle m_hEvent;
    win::unique_handle m_hMutex;
    win::unique_hfile m_hMapping;
    win::unique_view m_pBlock;
};
