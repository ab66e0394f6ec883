#include "link/Tavrel.h"

#include <utility>

namespace tavrel {

const WCHAR MAPPING_BASE_NAME[] = L"TavrelMemMap";
const WCHAR MUTEX_BASE_NAME[] = L"TavrelMutex";
const WCHAR EVENT_BASE_NAME[] = L"TavrelPluginAction";

std::wstring FormatObjectName(const WCHAR *baseName, DWORD processId) {
    // The driver forms the names the same way: a process id past 0x7FFFFFFF
    // would read as negative on both sides, so the names still agree.
    WCHAR name[64];
    ::wsprintfW(name, L"%s_%d", baseName, processId);
    return name;
}

}  // namespace tavrel

CLock::CLock(HANDLE hMutex, DWORD waitMs) : m_hMutex(nullptr), m_fLocked(FALSE) {
    if (hMutex == nullptr) return;
    const DWORD result = ::WaitForSingleObject(hMutex, waitMs);
    if (result == WAIT_OBJECT_0) {
        m_hMutex = hMutex;
        m_fLocked = TRUE;
    } else if (result == WAIT_ABANDONED) {
        // The wait hands over ownership of a block whose last holder died,
        // perhaps half-way through a write: give the mutex straight back and
        // skip this one access; the next wait gets it cleanly.
        ::ReleaseMutex(hMutex);
    }
}

CLock::CLock(CLock &&other) : m_hMutex(other.m_hMutex), m_fLocked(other.m_fLocked) {
    other.m_hMutex = nullptr;
    other.m_fLocked = FALSE;
}

CLock::~CLock() {
    if (m_hMutex != nullptr) {
        ::ReleaseMutex(m_hMutex);
        m_hMutex = nullptr;
        m_fLocked = FALSE;
    }
}

ITavrel::ITavrel() {}

ITavrel::~ITavrel() { Close(); }

bool ITavrel::Open(DWORD processId) {
    // A failed Open leaves the link empty, whatever it held before.
    Close();

    const HANDLE hMapping =
        ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE,
                           tavrel::FormatObjectName(tavrel::MAPPING_BASE_NAME, processId).c_str());
    if (hMapping == nullptr) return false;
    win::unique_hfile mapping(hMapping);

    win::unique_view view(
        ::MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(DriverSharedBlock)));
    if (!view) return false;

    win::unique_handle mutex(
        ::OpenMutexW(MUTEX_ALL_ACCESS, FALSE,
                     tavrel::FormatObjectName(tavrel::MUTEX_BASE_NAME, processId).c_str()));
    if (!mutex) return false;

    win::unique_handle event(
        ::OpenEventW(EVENT_ALL_ACCESS, FALSE,
                     tavrel::FormatObjectName(tavrel::EVENT_BASE_NAME, processId).c_str()));
    if (!event) return false;

    m_hMapping = std::move(mapping);
    m_pBlock = std::move(view);
    m_hMutex = std::move(mutex);
    m_hEvent = std::move(event);
    return true;
}

void ITavrel::Close() {
    m_hEvent.reset();
    m_hMutex.reset();
    m_pBlock.reset();
    m_hMapping.reset();
}

namespace {

void CopyFileName(const DriverSharedBlock &block, WCHAR (&buffer)[tavrel::FILENAME_UNITS]) {
    for (DWORD i = 0; i < tavrel::FILENAME_READ_UNITS; ++i) {
        buffer[i] = block.FileName[i];
        if (buffer[i] == L'\0') break;
    }
}

}  // namespace

bool ITavrel::GetFileName(std::wstring &fileName, DWORD waitMs) {
    WCHAR buffer[tavrel::FILENAME_UNITS] = {};
    {
        const CLock lock = Acquire(waitMs);
        if (!lock.m_fLocked) return false;
        CopyFileName(*Block(), buffer);
    }
    // Built after the release, so a failed allocation never keeps the
    // driver waiting.
    fileName.assign(buffer);
    return true;
}

bool ITavrel::GetPlayingPoint(std::wstring &fileName, DWORD &time, DWORD &posLow, DWORD &posHigh,
                              DWORD waitMs) {
    WCHAR buffer[tavrel::FILENAME_UNITS] = {};
    DWORD readTime = 0, low = 0, high = 0;
    {
        const CLock lock = Acquire(waitMs);
        if (!lock.m_fLocked) return false;
        const DriverSharedBlock &block = *Block();
        readTime = block.CurTime;
        low = block.CurPosLow;
        high = block.CurPosHigh;
        CopyFileName(block, buffer);
    }
    fileName.assign(buffer);
    time = readTime;
    posLow = low;
    posHigh = high;
    return true;
}

bool ITavrel::GetPosition(DWORD &posLow, DWORD &posHigh, DWORD waitMs) {
    const CLock lock = Acquire(waitMs);
    if (!lock.m_fLocked) return false;
    posLow = Block()->CurPosLow;
    posHigh = Block()->CurPosHigh;
    return true;
}

bool ITavrel::GetTime(DWORD &time, DWORD waitMs) {
    const CLock lock = Acquire(waitMs);
    if (!lock.m_fLocked) return false;
    time = Block()->CurTime;
    return true;
}

bool ITavrel::RequestSeek(DWORD posLow, DWORD posHigh, DWORD waitMs) {
    const CLock lock = Acquire(waitMs);
    if (!lock.m_fLocked) return false;
    DriverSharedBlock *pBlock = Block();
    pBlock->Action = tavrel::ACTION_SEEK;
    pBlock->SeekPosLow = posLow;
    pBlock->SeekPosHigh = posHigh;
    // Signalled while still held: a driver that takes the mutex to read the
    // request finds all three fields written.
    ::SetEvent(m_hEvent.get());
    return true;
}
