/*
 * Acts out a playback driver with named system objects and up to three long-lived threads: one
 * serves seek signals, one moves the playing position, one sits on the mutex. Field accessors go
 * through Access, which checks the range and takes the named mutex around a small copy. The seek
 * records and the hook are guarded by m_StateLock instead, and ServeSignal releases the named
 * mutex before it takes that lock. Each long-lived thread has its own stop event, which must stay
 * open until the thread has been joined.
 */
#include "fakedriver/FakeDriver.h"

#include <chrono>
#include <cstring>
#include <utility>

namespace {

// Process id 1234 and base TavrelMutex give TavrelMutex_1234; an id of 0xFFFFFFFF would end in
// _-1.
std::wstring ObjectName(const wchar_t *baseName, DWORD processId) {
    // The driver prints the id as a signed decimal ("%d").
    return std::wstring(baseName) + L"_" + std::to_wstring(static_cast<int>(processId));
}

// Fits waits on a single object only; waits on several objects compare with the mutex's index
// instead.
bool WaitObtained(DWORD result) { return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED; }

// The driver's own hold of its mutex. An abandoned mutex counts as obtained:
// the driver rewrites whatever it finds.
class DriverHold {
public:
    explicit DriverHold(HANDLE hMutex) : m_hMutex(nullptr) {
        // The handle is stored only once the wait obtained the mutex, so the destructor releases
        // exactly what was taken. A null handle or a timeout leaves Held() false.
        if (hMutex != nullptr &&
            WaitObtained(::WaitForSingleObject(hMutex, CFakeDriver::DRIVER_WAIT_MS)))
            m_hMutex = hMutex;
    }
    ~DriverHold() {
        if (m_hMutex != nullptr) ::ReleaseMutex(m_hMutex);
    }
    bool Held() const { return m_hMutex != nullptr; }
    DriverHold(const DriverHold &) = delete;
    DriverHold &operator=(const DriverHold &) = delete;

private:
    HANDLE m_hMutex;
};

// A named object that already existed belongs to another driver, unless the
// driver is taking back objects that others kept open.
HANDLE KeepIfNew(HANDLE h, bool takeOver) {
    // The last error is that of the create call made for the argument h, so no other system call
    // may come between the two. Creating a named object that exists succeeds and opens it; only
    // this error tells the cases apart.
    if (h != nullptr && !takeOver && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(h);
        return nullptr;
    }
    return h;
}

win::unique_hfile CreateBackingFile() {
    WCHAR folder[MAX_PATH] = {};
    WCHAR path[MAX_PATH] = {};
    // With 0 as its number GetTempFileNameW picks a free name and creates the file, which is why
    // the open below uses CREATE_ALWAYS. The file goes when its last handle is closed.
    if (::GetTempPathW(MAX_PATH, folder) == 0 || ::GetTempFileNameW(folder, L"fdm", 0, path) == 0)
        return win::unique_hfile();
    return win::unique_hfile(
        ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

}  // namespace

// The threads that take the mutex are plain Win32 threads: the C++ runtime's
// thread library now and then keeps an event handle for good after its
// threads have run, which the soak walk's handle count at the end would show.
class CFakeDriver::CMutexThread {
public:
    // The body can run before this constructor returns, so m_Body is complete before the thread
    // starts. The object must stay in place while the thread runs, since Run works on its address;
    // the destructor joins for that reason.
    explicit CMutexThread(std::function<void()> body) : m_Body(std::move(body)) {
        m_hThread.reset(::CreateThread(nullptr, 0, Run, this, 0, nullptr));
    }
    ~CMutexThread() { Join(); }
    CMutexThread(const CMutexThread &) = delete;
    CMutexThread &operator=(const CMutexThread &) = delete;

    bool Started() const { return m_hThread.is_valid(); }
    void Join() {
        // A thread that never started has no handle, so Join then returns at once, as it does when
        // called a second time.
        if (m_hThread) ::WaitForSingleObject(m_hThread.get(), INFINITE);
        m_hThread.reset();
    }

private:
    static DWORD WINAPI Run(LPVOID self) {
        static_cast<CMutexThread *>(self)->m_Body();
        return 0;
    }

    std::function<void()> m_Body;
    win::unique_handle m_hThread;
};

CFakeDriver::CFakeDriver(DWORD processId)
    : m_ProcessId(processId),
      m_MappingSize(0),
      m_fTakeOver(false),
      m_fServeWanted(true),
      m_fHolding(false),
      m_PlayRate(0),
      m_Signals(0) {}

CFakeDriver::~CFakeDriver() { Destroy(); }

std::wstring CFakeDriver::MappingName() const { return ObjectName(L"TavrelMemMap", m_ProcessId); }
std::wstring CFakeDriver::MutexName() const { return ObjectName(L"TavrelMutex", m_ProcessId); }
std::wstring CFakeDriver::EventName() const {
    return ObjectName(L"TavrelPluginAction", m_ProcessId);
}

bool CFakeDriver::CreateMapping(DWORD size, Backing backing, win::unique_hfile &file,
                                win::unique_handle &mapping, win::unique_view &view) const {
    // A pagefile-backed section cannot be created with size 0, and an empty file cannot be mapped.
    if (size == 0) return false;
    // INVALID_HANDLE_VALUE asks CreateFileMappingW for a section backed by the pagefile.
    HANDLE hBacking = INVALID_HANDLE_VALUE;
    if (backing == Backing::File) {
        file = CreateBackingFile();
        if (!file) return false;
        hBacking = file.get();
    }
    mapping.reset(KeepIfNew(
        ::CreateFileMappingW(hBacking, nullptr, PAGE_READWRITE, 0, size, MappingName().c_str()),
        m_fTakeOver));
    if (!mapping) return false;
    view.reset(::MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, size));
    return view.is_valid();
}

bool CFakeDriver::Create(DWORD objects, DWORD mappingSize, Backing backing) {
    // New objects stay in these locals until everything asked for exists. An early return closes
    // them and leaves the members as they were.
    win::unique_hfile file;
    win::unique_handle mapping;
    win::unique_view view;
    win::unique_handle mutex;
    win::unique_handle event;
    if ((objects & OBJECT_MAPPING) && !HasMapping() &&
        !CreateMapping(mappingSize, backing, file, mapping, view))
        return false;
    if ((objects & OBJECT_MUTEX) && !HasMutex()) {
        mutex.reset(KeepIfNew(::CreateMutexW(nullptr, FALSE, MutexName().c_str()), m_fTakeOver));
        if (!mutex) return false;
    }
    if ((objects & OBJECT_EVENT) && !HasEvent()) {
        // Auto-reset: each signal wakes the driver once.
        event.reset(
            KeepIfNew(::CreateEventW(nullptr, FALSE, FALSE, EventName().c_str()), m_fTakeOver));
        if (!event) return false;
    }
    // The view is set only when this call made the mapping. File, section, view and size move
    // together, so m_MappingSize always belongs to the view in m_pView.
    if (view) {
        m_hFile = std::move(file);
        m_hMapping = std::move(mapping);
        m_pView = std::move(view);
        m_MappingSize = mappingSize;
    }
    if (mutex) m_hMutex = std::move(mutex);
    if (event) m_hEvent = std::move(event);
    if (m_fServeWanted) StartServing();
    return true;
}

bool CFakeDriver::Reopen() {
    // The flag lets KeepIfNew accept names that exist already, for this one Create only; later
    // calls refuse them again.
    m_fTakeOver = true;
    const bool created = Create();
    m_fTakeOver = false;
    return created;
}

void CFakeDriver::Destroy() {
    // The threads use the mutex, the events and the view through raw handles and pointers, so all
    // of them are joined before anything is closed. Calling this again finds nothing left to stop
    // or close.
    StopPlaying();
    LetGoOfMutex();
    StopServing();
    m_hEvent.reset();
    m_hMutex.reset();
    m_pView.reset();
    m_hMapping.reset();
    m_hFile.reset();
    m_MappingSize = 0;
}

ULONGLONG CFakeDriver::SectionSize() const {
    struct SectionBasicInformation {
        PVOID BaseAddress;
        ULONG Attributes;
        LARGE_INTEGER Size;
    };
    typedef LONG(WINAPI * QuerySectionFunc)(HANDLE, int, PVOID, ULONG, PULONG);
    if (!m_hMapping) return 0;
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // NtQuerySection is looked up at run time in ntdll, which is loaded in every Win32 process. A
    // negative status means failure, and the size is then reported as 0.
    const FARPROC proc = ntdll ? ::GetProcAddress(ntdll, "NtQuerySection") : nullptr;
    if (proc == nullptr) return 0;
    const QuerySectionFunc query =
        reinterpret_cast<QuerySectionFunc>(reinterpret_cast<void *>(proc));
    SectionBasicInformation info = {};
    ULONG length = 0;
    if (query(m_hMapping.get(), 0, &info, sizeof(info), &length) < 0) return 0;
    return static_cast<ULONGLONG>(info.Size.QuadPart);
}

// The part of the block that the mapping really holds: 468 bytes of a 4096-byte mapping, but 32 of
// a 32-byte one.
DWORD CFakeDriver::BlockBytes() const {
    return m_MappingSize < BLOCK_SIZE ? m_MappingSize : static_cast<DWORD>(BLOCK_SIZE);
}

// Runs f on the field's first byte while the mutex is held. The range is checked first: in a
// 32-byte mapping the time at 28 ends at 32 and passes, while the file name at 64 is refused. On
// false f has not run. The mutex is recursive for its owning thread, so a callback that already
// owns it can come through here too.
template <typename F>
bool CFakeDriver::Access(DWORD offset, DWORD size, F f) const {
    if (!m_pView || offset + size > BlockBytes()) return false;
    const DriverHold hold(m_hMutex.get());
    if (!hold.Held()) return false;
    f(static_cast<BYTE *>(m_pView.get()) + offset);
    return true;
}

bool CFakeDriver::WriteDword(DWORD offset, DWORD value) {
    return Access(offset, sizeof(DWORD), [&](BYTE *p) { memcpy(p, &value, sizeof(value)); });
}

bool CFakeDriver::ReadDword(DWORD offset, DWORD &value) const {
    return Access(offset, sizeof(DWORD), [&](const BYTE *p) { memcpy(&value, p, sizeof(value)); });
}

bool CFakeDriver::SetFileName(const std::wstring &name) {
    // The array starts as zeros and at most 201 units are copied, so a longer name is cut and the
    // last unit stays the terminator. Writing the whole array also wipes the rest of an earlier,
    // longer name.
    WCHAR units[FILENAME_UNITS] = {};
    name.copy(units, FILENAME_UNITS - 1);
    return WriteFileNameRaw(units, FILENAME_UNITS);
}

bool CFakeDriver::WriteFileNameRaw(const WCHAR *units, size_t count) {
    // 202 units are 404 bytes, and from offset 64 they end exactly at the block's 468.
    if (count > FILENAME_UNITS) return false;
    const DWORD bytes = static_cast<DWORD>(count * sizeof(WCHAR));
    return Access(OFFSET_FILENAME, bytes, [&](BYTE *p) { memcpy(p, units, bytes); });
}

bool CFakeDriver::GetFileName(std::wstring &name) const {
    WCHAR units[FILENAME_UNITS] = {};
    if (!Access(OFFSET_FILENAME, sizeof(units),
                [&](const BYTE *p) { memcpy(units, p, sizeof(units)); }))
        return false;
    // The search stops at the field's end, since a full field has no terminator.
    size_t length = 0;
    while (length < FILENAME_UNITS && units[length] != L'\0') ++length;
    name.assign(units, length);
    return true;
}

bool CFakeDriver::SetPosition(DWORD posLow, DWORD posHigh) {
    return Access(OFFSET_CURPOS_LOW, 2 * sizeof(DWORD), [&](BYTE *p) {
        memcpy(p, &posLow, sizeof(DWORD));
        memcpy(p + sizeof(DWORD), &posHigh, sizeof(DWORD));
        // p points at the position field, so stepping back by its offset gives the block's start.
        // The time is updated in the same hold, so that nobody who takes the mutex sees the new
        // position with the old time.
        FollowPosition(p - OFFSET_CURPOS_LOW);
    });
}

void CFakeDriver::FollowPosition(BYTE *p) const {
    const DWORD rate = m_PlayRate.load();
    // A rate of 0 means nothing is playing: the time stays as it was last written, and the
    // division below is avoided.
    if (rate == 0) return;
    DWORD low = 0, high = 0;
    memcpy(&low, p + OFFSET_CURPOS_LOW, sizeof(DWORD));
    memcpy(&high, p + OFFSET_CURPOS_HIGH, sizeof(DWORD));
    const ULONGLONG position = (static_cast<ULONGLONG>(high) << 32) | low;
    // At 2,000,000 bytes per second, position 3,000,000 gives 3,000,000 * 1000 / 2,000,000 = 1500
    // ms.
    const DWORD time = static_cast<DWORD>(position * 1000 / rate);
    memcpy(p + OFFSET_CURTIME, &time, sizeof(DWORD));
}

bool CFakeDriver::Play(DWORD bytesPerSecond) {
    StopPlaying();
    if (bytesPerSecond == 0) return true;
    // FollowPosition writes the time without a range check of its own, so playback is refused
    // unless the mapping reaches the end of that field, 32 bytes.
    if (!m_pView || !m_hMutex || BlockBytes() < OFFSET_CURTIME + sizeof(DWORD)) return false;
    m_hStopPlaying.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!m_hStopPlaying) return false;
    // The rate must be set before the Access below, because FollowPosition does nothing while it
    // is 0.
    m_PlayRate.store(bytesPerSecond);
    // The time of the position playback starts from, before anyone reads it.
    Access(0, OFFSET_CURTIME + sizeof(DWORD), [&](BYTE *p) { FollowPosition(p); });
    m_pPlayer.reset(new CMutexThread([this, bytesPerSecond] { PlayLoop(bytesPerSecond); }));
    if (m_pPlayer->Started()) return true;
    StopPlaying();
    return false;
}

void CFakeDriver::StopPlaying() {
    if (m_hStopPlaying) ::SetEvent(m_hStopPlaying.get());
    // Resetting the player joins its thread, which waits on the stop event; only then may the
    // event be closed and the rate cleared.
    m_pPlayer.reset();
    m_hStopPlaying.reset();
    m_PlayRate.store(0);
}

// The position is one function of the clock from the last point where it
// was put (the start, or a seek): a position found changed since the last
// write is such a point.
void CFakeDriver::PlayLoop(DWORD bytesPerSecond) {
    LARGE_INTEGER frequency = {}, anchorTick = {};
    ::QueryPerformanceFrequency(&frequency);
    bool anchored = false;
    ULONGLONG anchor = 0, written = 0;
    // The wait on the stop event is also the timer: a timeout means another step, and the
    // signalled event ends the loop.
    while (::WaitForSingleObject(m_hStopPlaying.get(), PLAY_STEP_MS) == WAIT_TIMEOUT) {
        const DriverHold hold(m_hMutex.get());
        if (!hold.Held()) continue;
        BYTE *p = static_cast<BYTE *>(m_pView.get());
        DWORD low = 0, high = 0;
        memcpy(&low, p + OFFSET_CURPOS_LOW, sizeof(DWORD));
        memcpy(&high, p + OFFSET_CURPOS_HIGH, sizeof(DWORD));
        const ULONGLONG current = (static_cast<ULONGLONG>(high) << 32) | low;
        LARGE_INTEGER now = {};
        ::QueryPerformanceCounter(&now);
        // The first pass anchors at the position it finds. Later, if the last step wrote 1,010,000
        // and the block now holds 5,000,000, someone moved it: 5,000,000 becomes the anchor,
        // elapsed is 0, and the same value is written back.
        if (!anchored || current != written) {
            anchor = current;
            anchorTick = now;
            anchored = true;
        }
        const ULONGLONG elapsed = static_cast<ULONGLONG>(now.QuadPart - anchorTick.QuadPart);
        // Worked out from the anchor each time rather than added to the last value, so rounding
        // does not build up and late steps catch up. With anchor 1,000,000 and 2,000,000 bytes per
        // second, 5 ms later it is 1,010,000.
        written = anchor + elapsed * bytesPerSecond / static_cast<ULONGLONG>(frequency.QuadPart);
        low = static_cast<DWORD>(written);
        high = static_cast<DWORD>(written >> 32);
        memcpy(p + OFFSET_CURPOS_LOW, &low, sizeof(DWORD));
        memcpy(p + OFFSET_CURPOS_HIGH, &high, sizeof(DWORD));
        FollowPosition(p);
    }
}

bool CFakeDriver::GetPosition(DWORD &posLow, DWORD &posHigh) const {
    // Read into locals so that the caller's values stay untouched when Access fails.
    DWORD low = 0;
    DWORD high = 0;
    if (!Access(OFFSET_CURPOS_LOW, 2 * sizeof(DWORD), [&](const BYTE *p) {
            memcpy(&low, p, sizeof(DWORD));
            memcpy(&high, p + sizeof(DWORD), sizeof(DWORD));
        }))
        return false;
    posLow = low;
    posHigh = high;
    return true;
}

bool CFakeDriver::SetTime(DWORD time) { return WriteDword(OFFSET_CURTIME, time); }

bool CFakeDriver::GetTime(DWORD &time) const { return ReadDword(OFFSET_CURTIME, time); }

bool CFakeDriver::GetRequestFields(SeekRequest &fields) const {
    SeekRequest read = {};
    // One hold covers all three fields, so they belong to the same request. The range runs from
    // the block's start to byte 64, so a smaller mapping is refused.
    if (!Access(0, OFFSET_SEEKPOS_HIGH + sizeof(DWORD), [&](const BYTE *p) {
            memcpy(&read.Action, p + OFFSET_ACTION, sizeof(DWORD));
            memcpy(&read.PosLow, p + OFFSET_SEEKPOS_LOW, sizeof(DWORD));
            memcpy(&read.PosHigh, p + OFFSET_SEEKPOS_HIGH, sizeof(DWORD));
        }))
        return false;
    fields = read;
    return true;
}

// Only writes the block. A serving driver looks at it when the event is signalled, which this does
// not do.
bool CFakeDriver::SetRequestFields(const SeekRequest &fields) {
    return Access(0, OFFSET_SEEKPOS_HIGH + sizeof(DWORD), [&](BYTE *p) {
        memcpy(p + OFFSET_ACTION, &fields.Action, sizeof(DWORD));
        memcpy(p + OFFSET_SEEKPOS_LOW, &fields.PosLow, sizeof(DWORD));
        memcpy(p + OFFSET_SEEKPOS_HIGH, &fields.PosHigh, sizeof(DWORD));
    });
}

bool CFakeDriver::Fill(BYTE value) {
    return Access(0, BlockBytes(), [&](BYTE *p) { memset(p, value, BlockBytes()); });
}

bool CFakeDriver::Snapshot(std::vector<BYTE> &bytes) const {
    std::vector<BYTE> copy(BlockBytes());
    if (!Access(0, BlockBytes(), [&](const BYTE *p) { memcpy(copy.data(), p, copy.size()); }))
        return false;
    bytes.swap(copy);
    return true;
}

// Takes no mutex, so it returns at once while another thread holds it, but it may catch a write
// halfway.
std::vector<BYTE> CFakeDriver::RawSnapshot() const {
    if (!m_pView) return std::vector<BYTE>();
    const BYTE *p = static_cast<const BYTE *>(m_pView.get());
    return std::vector<BYTE>(p, p + BlockBytes());
}

void CFakeDriver::StartServing() {
    // Does nothing when already serving or while one of the three objects is missing; Create calls
    // it again when it adds objects.
    if (m_Server.joinable() || !m_pView || !m_hMutex || !m_hEvent) return;
    // Manual-reset, because the stop may be seen first by the wait in ServeSignal and must still
    // be signalled for the wait in Serve that ends the thread.
    m_hStopServing.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!m_hStopServing) return;
    m_Server = std::thread([this] { Serve(); });
}

void CFakeDriver::StopServing() {
    if (!m_Server.joinable()) return;
    ::SetEvent(m_hStopServing.get());
    m_Server.join();
    m_hStopServing.reset();
}

void CFakeDriver::SetServing(bool serve) {
    m_fServeWanted = serve;
    if (serve)
        StartServing();
    else
        StopServing();
}

bool CFakeDriver::ConsumeSignal() {
    // A serving thread waits on the same auto-reset event and would compete for the signal.
    if (!m_hEvent || IsServing()) return false;
    return ::WaitForSingleObject(m_hEvent.get(), 0) == WAIT_OBJECT_0;
}

void CFakeDriver::Serve() {
    const HANDLE handles[2] = {m_hStopServing.get(), m_hEvent.get()};
    // Index 0 is the stop event, which wins when both are signalled. A stop or a failed wait ends
    // the thread.
    while (::WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
        ServeSignal();
}

void CFakeDriver::ServeSignal() {
    // Waits for the mutex or for Destroy, whichever comes first.
    const HANDLE handles[2] = {m_hStopServing.get(), m_hMutex.get()};
    const DWORD result = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    // Anything but the mutex, obtained or abandoned, leaves without touching the block; the signal
    // already taken is then not counted.
    if (result != WAIT_OBJECT_0 + 1 && result != WAIT_ABANDONED_0 + 1) return;
    BYTE *p = static_cast<BYTE *>(m_pView.get());
    SeekRequest request = {};
    memcpy(&request.Action, p + OFFSET_ACTION, sizeof(DWORD));
    const bool seek = request.Action == ACTION_SEEK;
    // The position is read before the seek overwrites it; LastSeekFrom reports this value.
    DWORD fromLow = 0, fromHigh = 0;
    memcpy(&fromLow, p + OFFSET_CURPOS_LOW, sizeof(DWORD));
    memcpy(&fromHigh, p + OFFSET_CURPOS_HIGH, sizeof(DWORD));
    if (seek) {
        memcpy(&request.PosLow, p + OFFSET_SEEKPOS_LOW, sizeof(DWORD));
        memcpy(&request.PosHigh, p + OFFSET_SEEKPOS_HIGH, sizeof(DWORD));
        memcpy(p + OFFSET_CURPOS_LOW, &request.PosLow, sizeof(DWORD));
        memcpy(p + OFFSET_CURPOS_HIGH, &request.PosHigh, sizeof(DWORD));
        FollowPosition(p);
        // Action is cleared only for a seek; another value stays in the block, though its signal
        // is still counted.
        const DWORD none = ACTION_NONE;
        memcpy(p + OFFSET_ACTION, &none, sizeof(DWORD));
    }
    ::ReleaseMutex(m_hMutex.get());
    SeekHook hook;
    {
        // The block was updated before the request is recorded, so whoever sees the new count
        // finds the position already moved.
        std::lock_guard<std::mutex> lock(m_StateLock);
        ++m_Signals;
        if (seek) {
            m_Seeks.push_back(request);
            m_SeekFroms.push_back((static_cast<ULONGLONG>(fromHigh) << 32) | fromLow);
            // The hook is copied here and called after the lock is gone, so it may read the seek
            // records or replace itself without a deadlock. WaitForSeeks can return before the
            // hook has finished.
            hook = m_Hook;
        }
    }
    m_SeekAdded.notify_all();
    if (hook) hook(request);
}

void CFakeDriver::SetSeekHook(SeekHook hook) {
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_Hook = std::move(hook);
}

size_t CFakeDriver::SignalCount() const {
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_Signals;
}

size_t CFakeDriver::SeekCount() const {
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_Seeks.size();
}

bool CFakeDriver::LastSeek(SeekRequest &request) const {
    std::lock_guard<std::mutex> lock(m_StateLock);
    if (m_Seeks.empty()) return false;
    request = m_Seeks.back();
    return true;
}

std::vector<CFakeDriver::SeekRequest> CFakeDriver::Seeks() const {
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_Seeks;
}

bool CFakeDriver::LastSeekFrom(ULONGLONG &position) const {
    std::lock_guard<std::mutex> lock(m_StateLock);
    if (m_SeekFroms.empty()) return false;
    position = m_SeekFroms.back();
    return true;
}

void CFakeDriver::ClearSeeks() {
    std::lock_guard<std::mutex> lock(m_StateLock);
    m_Seeks.clear();
    m_SeekFroms.clear();
    m_Signals = 0;
}

bool CFakeDriver::WaitForSeeks(size_t count, DWORD timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_StateLock);
    // The condition is checked before waiting and after each wake-up, so seeks already recorded
    // count, and a count of 0 returns true at once.
    return m_SeekAdded.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return m_Seeks.size() >= count; });
}

void CFakeDriver::JoinHolder() {
    // Joins before closing the event the holder waits on. It does not end a hold itself:
    // LetGoOfMutex signals the event first.
    m_pHolder.reset();
    m_hLetGo.reset();
}

bool CFakeDriver::HoldMutex(DWORD durationMs) {
    if (!m_hMutex || m_fHolding.load()) return false;
    JoinHolder();  // an earlier timed hold that has run out
    m_hLetGo.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const win::unique_handle taken(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!m_hLetGo || !taken) return false;
    const HANDLE hMutex = m_hMutex.get();
    const HANDLE hLetGo = m_hLetGo.get();
    const HANDLE hTaken = taken.get();
    // The new thread writes held through a reference to this frame, which works because this
    // function waits for taken, signalled after that write. The handles are copied by value since
    // the thread goes on using them after the return.
    bool held = false;
    // Nothing of this frame is used once taken is signalled.
    m_pHolder.reset(new CMutexThread([this, hMutex, hLetGo, hTaken, durationMs, &held] {
        // The let-go event is first, so it wins if both are signalled.
        const HANDLE handles[2] = {hLetGo, hMutex};
        const DWORD wait = ::WaitForMultipleObjects(2, handles, FALSE, DRIVER_WAIT_MS);
        const bool owned = wait == WAIT_OBJECT_0 + 1 || wait == WAIT_ABANDONED_0 + 1;
        if (owned) m_fHolding.store(true);
        held = owned;
        ::SetEvent(hTaken);
        if (!owned) return;
        ::WaitForSingleObject(hLetGo, durationMs);
        // Cleared before the release, so once another thread obtains the mutex IsHoldingMutex is
        // already false.
        m_fHolding.store(false);
        ::ReleaseMutex(hMutex);
    }));
    if (m_pHolder->Started()) ::WaitForSingleObject(hTaken, INFINITE);
    // Covers a thread that did not start as well as one that could not get the mutex.
    if (!held) JoinHolder();
    return held;
}

void CFakeDriver::LetGoOfMutex() {
    if (m_hLetGo) ::SetEvent(m_hLetGo.get());
    JoinHolder();
}

bool CFakeDriver::AbandonMutex(const std::function<void()> &whileOwned) {
    if (!m_hMutex || m_fHolding.load()) return false;
    bool owned = false;
    const HANDLE hMutex = m_hMutex.get();
    // A thread of its own is needed: a mutex is abandoned when its owning thread ends. Field
    // setters called from whileOwned take the mutex once more and release only that, so the first
    // hold lasts to the thread's end. Capturing by reference works because Join comes before the
    // return.
    CMutexThread abandoner([&] {
        owned = WaitObtained(::WaitForSingleObject(hMutex, DRIVER_WAIT_MS));
        if (owned && whileOwned) whileOwned();
        // Ends without ReleaseMutex: the system abandons the mutex.
    });
    abandoner.Join();
    return owned;
}

DWORD CFakeDriver::ProbeMutex(DWORD timeoutMs) const {
    if (!m_hMutex) return WAIT_FAILED;
    DWORD result = WAIT_FAILED;
    const HANDLE hMutex = m_hMutex.get();
    // The caller's own thread would pass the wait at once if it owned the mutex, so a fresh thread
    // asks. If that thread cannot start, the result stays WAIT_FAILED. Obtaining an abandoned
    // mutex here uses up that state, and the next wait no longer reports it.
    CMutexThread prober([&] {
        result = ::WaitForSingleObject(hMutex, timeoutMs);
        if (WaitObtained(result)) ::ReleaseMutex(hMutex);
    });
    prober.Join();
    return result;
}
