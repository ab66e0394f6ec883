// Our stand-in for the Tavrel playback driver: plays the driver's side of the
// shared block, mutex and event for one process id, inside the caller's own
// process, and misbehaves on demand.
//
// It keeps its own copy of the block's byte offsets instead of sharing the
// plug-in's struct, so that a layout fault on either side shows.
//
// Threads: the field accessors, the seek records, the waits and the probes may
// be called from any thread at the same time. Create, Destroy, SetServing,
// HoldMutex, LetGoOfMutex and AbandonMutex change which objects and threads
// exist: call them from one thread at a time. Every thread the driver starts
// has ended when Destroy (or the destructor) returns.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win/Resource.h"

class CFakeDriver {
public:
    enum : DWORD {
        OBJECT_MAPPING = 1,
        OBJECT_MUTEX = 2,
        OBJECT_EVENT = 4,
        OBJECT_ALL = OBJECT_MAPPING | OBJECT_MUTEX | OBJECT_EVENT,
    };
    enum : DWORD {
        BLOCK_SIZE = 468,
        OFFSET_ACTION = 0,
        OFFSET_CURPOS_LOW = 16,
        OFFSET_CURPOS_HIGH = 20,
        OFFSET_CURTIME = 28,
        OFFSET_SEEKPOS_LOW = 56,
        OFFSET_SEEKPOS_HIGH = 60,
        OFFSET_FILENAME = 64,
        FILENAME_UNITS = 202,
        ACTION_NONE = 0,
        ACTION_SEEK = 9,
        // The driver's own waits for its mutex; a test that went wrong fails
        // instead of hanging.
        DRIVER_WAIT_MS = 30000,
    };

    // Pagefile is what a driver uses. A file-backed section keeps a size
    // below a page exactly, where some systems round a pagefile-backed one
    // up to a whole page.
    enum class Backing { Pagefile, File };

    // The request fields as the driver found them under its mutex.
    struct SeekRequest {
        DWORD Action;
        DWORD PosLow;
        DWORD PosHigh;
    };
    // Called on the serving thread after each seek, outside every lock. It
    // must not call Destroy or SetServing.
    typedef std::function<void(const SeekRequest &)> SeekHook;

    explicit CFakeDriver(DWORD processId = ::GetCurrentProcessId());
    virtual ~CFakeDriver();
    CFakeDriver(const CFakeDriver &) = delete;
    CFakeDriver &operator=(const CFakeDriver &) = delete;

    DWORD ProcessId() const { return m_ProcessId; }
    std::wstring MappingName() const;
    std::wstring MutexName() const;
    std::wstring EventName() const;

    // Creates those of the asked-for objects that it does not hold yet (so a
    // later call can add the missing ones). False, with nothing of this call
    // kept, when one cannot be created or already exists under its name. The
    // mapping's size and backing count only when the mapping is created; its
    // contents start as zeros. Serving starts once all three objects exist.
    bool Create(DWORD objects = OBJECT_ALL, DWORD mappingSize = BLOCK_SIZE,
                Backing backing = Backing::Pagefile);
    // Create after a Destroy, as a driver that is opened again does: objects
    // of its names that others (the plug-in's link) kept open are taken over
    // rather than refused, so both sides share them again.
    bool Reopen();
    // Lets go of a held mutex, stops serving, closes everything.
    void Destroy();

    bool HasMapping() const { return m_pView.is_valid(); }
    bool HasMutex() const { return m_hMutex.is_valid(); }
    bool HasEvent() const { return m_hEvent.is_valid(); }
    DWORD MappingSize() const { return m_MappingSize; }
    // The size the system gives the section (0 when it cannot tell); may be
    // larger than MappingSize for a pagefile-backed section.
    ULONGLONG SectionSize() const;

    // Block fields, each under the driver's mutex. False without the mapping
    // or the mutex, for a field past the end of a small mapping, or when the
    // mutex stays taken for DRIVER_WAIT_MS.
    // Writes at most 201 units, a terminator, and zeros to the field's end.
    bool SetFileName(const std::wstring &name);
    // Writes count (at most 202) units at the field's start and nothing else:
    // 202 non-null units leave the field without a terminator.
    bool WriteFileNameRaw(const WCHAR *units, size_t count);
    // Up to the first null, or all 202 units when there is none.
    bool GetFileName(std::wstring &name) const;
    bool SetPosition(DWORD posLow, DWORD posHigh);
    bool GetPosition(DWORD &posLow, DWORD &posHigh) const;
    bool SetTime(DWORD time);
    bool GetTime(DWORD &time) const;
    // Action, SeekPosLow and SeekPosHigh as they stand.
    bool GetRequestFields(SeekRequest &fields) const;
    bool SetRequestFields(const SeekRequest &fields);
    // Every byte of the mapping (at most the block's 468).
    bool Fill(BYTE value);
    bool Snapshot(std::vector<BYTE> &bytes) const;
    // The mapping's bytes read without the mutex: for a test that has the
    // driver hold or abandon the mutex and wants to see that nobody wrote.
    std::vector<BYTE> RawSnapshot() const;

    // Serving: when the event is signalled and Action is 9, the driver reads
    // SeekPosLow and SeekPosHigh under its mutex, records the request, moves
    // CurPosLow/CurPosHigh there and sets Action back to 0.
    bool IsServing() const { return m_Server.joinable(); }
    // Off: the driver stops taking signals (the event stays signalled, for
    // ConsumeSignal). On: serving resumes when all three objects exist.
    void SetServing(bool serve);
    // While not serving: whether the event was signalled. It resets the
    // event, as a driver's wait would.
    bool ConsumeSignal();
    void SetSeekHook(SeekHook hook);
    // Signals the driver has taken and answered, whatever Action held.
    size_t SignalCount() const;
    size_t SeekCount() const;
    bool LastSeek(SeekRequest &request) const;
    std::vector<SeekRequest> Seeks() const;
    // Where playback stood when the driver took the last seek request:
    // with steady playback, how far it had played when the seek was asked
    // for. False before the first seek.
    bool LastSeekFrom(ULONGLONG &position) const;
    void ClearSeeks();
    // True once SeekCount() reaches count within timeoutMs.
    bool WaitForSeeks(size_t count, DWORD timeoutMs) const;

    // Steady playback, as a driver plays a recording of a constant rate:
    // from now on the position moves on by bytesPerSecond and the time by
    // 1,000 ms each second of the system's clock, the time being always the
    // position's at that rate (position * 1000 / bytesPerSecond). A seek,
    // the plug-in's or a SetPosition (the user's in the host), moves both
    // and playback goes on from there. 0 stops it where it is. False without
    // the mapping and the mutex.
    bool Play(DWORD bytesPerSecond);
    bool IsPlaying() const { return m_PlayRate.load() != 0; }
    // How often the playing position is written.
    enum : DWORD { PLAY_STEP_MS = 5 };

    // Misbehaviour.
    // Another thread takes the mutex and keeps it for durationMs (INFINITE:
    // until LetGoOfMutex). Returns once the mutex is held; false without a
    // mutex, while a hold lasts, or when it could not be taken.
    bool HoldMutex(DWORD durationMs = INFINITE);
    // Ends a hold and waits for the holding thread to end.
    void LetGoOfMutex();
    bool IsHoldingMutex() const { return m_fHolding.load(); }
    // A thread takes the mutex, runs whileOwned (which may call the field
    // setters to leave a half-written block), and ends without releasing it.
    // Returns after that thread has ended. The next wait on the mutex, by
    // anyone, returns WAIT_ABANDONED: call no field accessor before the code
    // under test has had its turn.
    bool AbandonMutex(const std::function<void()> &whileOwned = nullptr);
    // The result of a wait on the mutex by a fresh thread (which releases
    // what it obtained): WAIT_OBJECT_0 when free, WAIT_TIMEOUT when some
    // other thread owns it, WAIT_ABANDONED; WAIT_FAILED without a mutex.
    DWORD ProbeMutex(DWORD timeoutMs = 0) const;

private:
    bool CreateMapping(DWORD size, Backing backing, win::unique_hfile &file,
                       win::unique_handle &mapping, win::unique_view &view) const;
    template <typename F>
    bool Access(DWORD offset, DWORD size, F f) const;
    bool WriteDword(DWORD offset, DWORD value);
    bool ReadDword(DWORD offset, DWORD &value) const;
    DWORD BlockBytes() const;
    void StartServing();
    void StopServing();
    void Serve();
    void ServeSignal();
    void JoinHolder();
    void PlayLoop(DWORD bytesPerSecond);
    void StopPlaying();
    // Under the mutex, with p the mapping: the time at the current position
    // while playing.
    void FollowPosition(BYTE *p) const;

    const DWORD m_ProcessId;
    DWORD m_MappingSize;
    bool m_fTakeOver;
    win::unique_hfile m_hFile;
    win::unique_handle m_hMapping;
    win::unique_view m_pView;
    win::unique_handle m_hMutex;
    win::unique_handle m_hEvent;

    bool m_fServeWanted;
    win::unique_handle m_hStopServing;
    std::thread m_Server;

    class CMutexThread;
    win::unique_handle m_hLetGo;
    std::unique_ptr<CMutexThread> m_pHolder;
    std::atomic<bool> m_fHolding;

    win::unique_handle m_hStopPlaying;
    std::unique_ptr<CMutexThread> m_pPlayer;
    std::atomic<DWORD> m_PlayRate;

    mutable std::mutex m_StateLock;
    mutable std::condition_variable m_SeekAdded;
    std::vector<SeekRequest> m_Seeks;
    std::vector<ULONGLONG> m_SeekFroms;
    size_t m_Signals;
    SeekHook m_Hook;
};
