/*
 * Gives tests the means to watch and disturb a module's background threads: it makes input files,
 * counts threads and handles, tells whether a module is still mapped, and waits with or without
 * pumping messages. CSlowReads and CStuckReads put their own functions into the module's import
 * table and take them out when destroyed; CModalDriver acts on a modal dialog from inside its own
 * message loop. Import replacements and window callbacks carry no object pointer, so their state
 * is in globals or a static, and only one object of each kind may live at a time.
 */
#include "support/BackgroundKit.h"

#include <tlhelp32.h>

#include <cstdio>

#include <vector>

#include "support/ImportSpy.h"
#include "support/TestFiles.h"
#include "support/TransportStreams.h"

namespace testing_support {

// Copies the made-up stream to path in chunks, replacing a file already there. False means the
// file could not be created, or that a read failed or a write fell short; in the latter cases the
// part already written stays on disk.
bool WriteClockStream(const std::wstring &path, ULONGLONG intervals, DWORD packetsPerInterval,
                      DWORD msPerInterval) {
    CMadeUpStream stream({{intervals, packetsPerInterval, msPerInterval * kTicksPerMs, false,
                           3600000ULL * kTicksPerMs}},
                         188);
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::vector<BYTE> buffer(188 * 8192);
    bool ok = true;
    for (ULONGLONG at = 0; ok && at < stream.Size();) {
        DWORD got = 0, written = 0;
        ok = stream.Read(at, buffer.data(), static_cast<DWORD>(buffer.size()), got) &&
             ::WriteFile(file, buffer.data(), got, &written, nullptr) && written == got;
        // Advances by what was read, so a shorter last chunk brings the offset exactly to the
        // stream's size.
        at += got;
    }
    ::CloseHandle(file);
    return ok;
}

// Chapters are numbered from 1 and lie stepMs apart. OgmList(2, 61500, 1000) gives
// CHAPTER01=00:01:01.500 with the name c1, then CHAPTER02=00:01:02.500 with the name c2; a count
// of 0 gives an empty text.
std::string OgmList(int count, DWORD firstMs, DWORD stepMs) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const DWORD ms = firstMs + stepMs * static_cast<DWORD>(i);
        char line[96];
        snprintf(line, sizeof(line),
                 "CHAPTER%02d=%02lu:%02lu:%02lu.%03lu\r\nCHAPTER%02dNAME=c%d\r\n", i + 1,
                 ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000, i + 1, i + 1);
        text += line;
    }
    return text;
}

// The snapshot holds the threads of the whole system, so each entry is matched against this
// process's id. -1 means that no snapshot could be taken.
long ThreadCount() {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    long count = 0;
    THREADENTRY32 entry = {};
    // Thread32First fails unless the size is filled in first.
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Thread32First(snapshot, &entry); more;
         more = ::Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++count;
    ::CloseHandle(snapshot);
    return count;
}

// A module's handle is the address its image is mapped at, and the size is read from the headers
// there. Call it while the module is loaded; the range can then still be used to ask about the
// module after it has gone. A null module gives an empty range.
ModuleRange RangeOf(HMODULE module) {
    ModuleRange range = {reinterpret_cast<ULONG_PTR>(module), 0};
    if (module == nullptr) return range;
    const BYTE *base = reinterpret_cast<const BYTE *>(module);
    const IMAGE_NT_HEADERS *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER *>(base)->e_lfanew);
    range.Size = nt->OptionalHeader.SizeOfImage;
    return range;
}

namespace {

// Found before any test runs: a look-up takes the loader's lock, which a
// thread unloading a module holds, perhaps waiting for this thread.
typedef LONG(WINAPI *QueryThread)(HANDLE, int, void *, ULONG, ULONG *);
const QueryThread g_QueryThread = reinterpret_cast<QueryThread>(reinterpret_cast<void *>(
    ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));

}  // namespace

// Counts this process's threads whose start address lies in the range. A failure gives -1 and not
// 0, so PumpUntilGone cannot take it for "no threads left".
long ThreadsStartedIn(const ModuleRange &range) {
    const QueryThread query = g_QueryThread;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (query == nullptr || snapshot == INVALID_HANDLE_VALUE) return -1;
    long count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Thread32First(snapshot, &entry); more;
         more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != ::GetCurrentProcessId()) continue;
        HANDLE thread = ::OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        // A thread may have ended since the snapshot was taken; one that cannot be opened is not
        // counted.
        if (thread == nullptr) continue;
        ULONG_PTR start = 0;
        // ThreadQuerySetWin32StartAddress: the address CreateThread was given.
        if (query(thread, 9, &start, sizeof(start), nullptr) >= 0 && start >= range.Base &&
            start - range.Base < range.Size)
            ++count;
        ::CloseHandle(thread);
    }
    ::CloseHandle(snapshot);
    return count;
}

// Asks about the memory itself and not the loader's list of modules. The allocation must be an
// image starting exactly at the range's base, so other memory later placed at that address does
// not count as the module.
bool IsMapped(const ModuleRange &range) {
    MEMORY_BASIC_INFORMATION info = {};
    if (range.Base == 0 ||
        ::VirtualQuery(reinterpret_cast<void *>(range.Base), &info, sizeof(info)) == 0)
        return false;
    return info.State == MEM_COMMIT && info.Type == MEM_IMAGE &&
           reinterpret_cast<ULONG_PTR>(info.AllocationBase) == range.Base;
}

// Needs both: a module can stay mapped after its last thread has ended.
bool PumpUntilGone(const ModuleRange &range, DWORD timeoutMs) {
    return PumpUntil([&] { return ThreadsStartedIn(range) == 0 && !IsMapped(range); }, timeoutMs);
}

long HandleCount() {
    DWORD count = 0;
    if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count > 0)
        return static_cast<long>(count);
    // Fallback when the system gives no count: handle values are multiples of four, so every
    // fourth value below 0x10000 is tried, 16383 in all. Handles above that are not seen.
    long scanned = 0;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++scanned;
    }
    return scanned;
}

// Pumps before each test of done, so even a timeout of 0 handles the waiting messages and tests
// once. Between rounds it wakes for a message or after 5 ms, since done may depend on another
// thread that posts nothing.
bool PumpUntil(const std::function<bool()> &done, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        PumpMessages();
        if (done()) return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (::GetTickCount() - start >= timeoutMs) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void PumpFor(DWORD ms) {
    PumpUntil([] { return false; }, ms);
}

// Unlike PumpUntil, handles no messages while it waits, so done must not depend on this thread's
// windows being served.
bool WaitUntil(const std::function<bool()> &done, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start >= timeoutMs) return false;
        ::Sleep(5);
    }
    return true;
}

namespace {

decltype(&::ReadFile) g_pfnReadFile = nullptr;
DWORD g_ReadsAtFullSpeed = 0;
DWORD g_ReadDelayMs = 0;

// Delays the reads of every thread but the one that made the CSlowReads, so the test's own thread
// is not slowed when it calls into the module.
BOOL WINAPI SlowReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read,
                         LPOVERLAPPED overlapped) {
    if (::GetCurrentThreadId() != g_ReadsAtFullSpeed) ::Sleep(g_ReadDelayMs);
    return g_pfnReadFile(file, buffer, size, read, overlapped);
}

// The look-up accepts an address anywhere inside a module, hence the comparison with the base. It
// leaves the reference count alone, so asking does not keep the module loaded.
bool IsLoaded(HMODULE module) {
    HMODULE found = nullptr;
    return ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                    GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(module), &found) &&
           found == module;
}

}  // namespace

CSlowReads::CSlowReads(HMODULE module, DWORD ms) : m_Module(module), m_fInstalled(false) {
    // Set before the import is replaced, as a thread of the module may read the moment it is.
    g_ReadsAtFullSpeed = ::GetCurrentThreadId();
    g_ReadDelayMs = ms;
    m_fInstalled = ReplaceImport(module, "kernel32.dll", "ReadFile", &SlowReadFile, &g_pfnReadFile);
}

// A reload at the same address has its own table, which the original read
// fits as well.
CSlowReads::~CSlowReads() {
    // Once the module is unloaded its import table is gone with it, and writing there would touch
    // unmapped memory.
    if (!m_fInstalled || !IsLoaded(m_Module)) return;
    decltype(&::ReadFile) slow = nullptr;
    ReplaceImport(m_Module, "kernel32.dll", "ReadFile", g_pfnReadFile, &slow);
}

namespace {

decltype(&::ReadFile) g_pfnStuckRead = nullptr;
decltype(&::CancelIoEx) g_pfnCancelIoEx = nullptr;
DWORD g_StuckHostThread = 0;
bool g_fCancelsEnd = false;
HANDLE g_hReleased = nullptr;   // manual reset
HANDLE g_hCancelled = nullptr;  // manual reset
volatile LONG g_Hanging = 0;
volatile LONG g_Cancels = 0;

// Holds the read of any thread but the host's until one of the events is set. After a release the
// real read runs; after a cancel the read fails with ERROR_OPERATION_ABORTED, as a cancelled one
// does. Both events stay set, so later reads no longer hang either.
BOOL WINAPI StuckReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read,
                          LPOVERLAPPED overlapped) {
    if (::GetCurrentThreadId() != g_StuckHostThread) {
        ::InterlockedIncrement(&g_Hanging);
        const HANDLE ends[] = {g_hReleased, g_hCancelled};
        // With both events set the lower index is reported, so a release wins over a cancel.
        const DWORD woken = ::WaitForMultipleObjects(2, ends, FALSE, INFINITE);
        ::InterlockedDecrement(&g_Hanging);
        if (woken == WAIT_OBJECT_0 + 1) {
            if (read != nullptr) *read = 0;
            ::SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;
        }
    }
    return g_pfnStuckRead(file, buffer, size, read, overlapped);
}

// Counts every call, also when cancels are not to end the hanging reads, and passes it on to the
// real function.
BOOL WINAPI StuckCancelIoEx(HANDLE file, LPOVERLAPPED overlapped) {
    ::InterlockedIncrement(&g_Cancels);
    if (g_fCancelsEnd) ::SetEvent(g_hCancelled);
    return g_pfnCancelIoEx(file, overlapped);
}

}  // namespace

CStuckReads::CStuckReads(HMODULE module, bool cancelsEnd) : m_Module(module), m_fInstalled(false) {
    g_StuckHostThread = ::GetCurrentThreadId();
    g_fCancelsEnd = cancelsEnd;
    g_Hanging = 0;
    g_Cancels = 0;
    // The events must exist before ReadFile is replaced, since a read may wait on them at once.
    g_hReleased = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_hCancelled = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The module need not import CancelIoEx: its reads then hang until
    // released.
    ReplaceImport(module, "kernel32.dll", "CancelIoEx", &StuckCancelIoEx, &g_pfnCancelIoEx);
    m_fInstalled =
        ReplaceImport(module, "kernel32.dll", "ReadFile", &StuckReadFile, &g_pfnStuckRead);
}

CStuckReads::~CStuckReads() {
    Release();
    // Gives the released threads up to 5 s (500 times 10 ms) to leave the wait before the imports
    // are restored and the events closed.
    for (int i = 0; i < 500 && g_Hanging > 0; ++i) ::Sleep(10);
    if (m_fInstalled && IsLoaded(m_Module)) {
        decltype(&::ReadFile) stuck = nullptr;
        ReplaceImport(m_Module, "kernel32.dll", "ReadFile", g_pfnStuckRead, &stuck);
        decltype(&::CancelIoEx) cancel = nullptr;
        if (g_pfnCancelIoEx != nullptr)
            ReplaceImport(m_Module, "kernel32.dll", "CancelIoEx", g_pfnCancelIoEx, &cancel);
    }
    ::CloseHandle(g_hReleased);
    ::CloseHandle(g_hCancelled);
    g_hReleased = g_hCancelled = nullptr;
}

long CStuckReads::Hanging() const { return g_Hanging; }
long CStuckReads::Cancels() const { return g_Cancels; }
void CStuckReads::Release() { ::SetEvent(g_hReleased); }

bool IsModuleLoaded(const std::wstring &path) {
    return ::GetModuleHandleW(path.c_str()) != nullptr;
}

namespace {

struct CCaptionSearch {
    HWND m_Owner;
    const std::wstring *m_pCaption;
    std::vector<HWND> m_Found;
};

BOOL CALLBACK CollectCaptioned(HWND hwnd, LPARAM lParam) {
    CCaptionSearch &search = *reinterpret_cast<CCaptionSearch *>(lParam);
    WCHAR caption[256] = {};
    ::GetWindowTextW(hwnd, caption, 256);
    // The buffer holds 255 characters and the terminator, so a longer caption is compared cut
    // short.
    if (::GetWindow(hwnd, GW_OWNER) == search.m_Owner && *search.m_pCaption == caption)
        search.m_Found.push_back(hwnd);
    return TRUE;
}

BOOL CALLBACK CollectText(HWND child, LPARAM lParam) {
    WCHAR name[32] = {};
    ::GetClassNameW(child, name, 32);
    if (::lstrcmpiW(name, L"Static") != 0 && ::lstrcmpiW(name, L"Edit") != 0) return TRUE;
    // The extra character is for the terminator, which GetWindowTextW writes too. The reported
    // length may exceed the real one, so the string is then cut to what was copied.
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(child)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(::GetWindowTextW(child, &text[0], static_cast<int>(text.size()))));
    *reinterpret_cast<std::wstring *>(lParam) += text + L"\n";
    return TRUE;
}

}  // namespace

// Looks only at windows of the calling thread, so call it on the thread that made them.
std::vector<HWND> OwnedWindowsCaptioned(HWND owner, const std::wstring &caption) {
    CCaptionSearch search = {owner, &caption, {}};
    ::EnumThreadWindows(::GetCurrentThreadId(), CollectCaptioned,
                        reinterpret_cast<LPARAM>(&search));
    return search.m_Found;
}

// Takes in nested children as well; the text of each static or edit control is followed by a
// newline.
std::wstring WindowTexts(HWND window) {
    std::wstring text;
    ::EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&text));
    return text;
}

namespace {

const UINT kDialogCreated = WM_APP + 7;
const wchar_t kReceiverClass[] = L"TavrelTestModalDriver";

}  // namespace

CModalDriver *CModalDriver::s_pActive = nullptr;

CModalDriver::CModalDriver(HWND owner, std::function<void(HWND)> act)
    : m_Owner(owner),
      m_Act(std::move(act)),
      m_hHook(nullptr),
      m_hReceiver(nullptr),
      m_Count(0) {
    // The class is never unregistered: for a later object the registration fails and the class
    // already there serves.
    WNDCLASSW wc = {};
    wc.lpfnWndProc = OnMessage;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kReceiverClass;
    ::RegisterClassW(&wc);
    m_hReceiver = ::CreateWindowExW(0, kReceiverClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    wc.hInstance, nullptr);
    // Set before the hook goes in, as OnCbt finds the object only through it.
    s_pActive = this;
    m_hHook = ::SetWindowsHookExW(WH_CBT, OnCbt, nullptr, ::GetCurrentThreadId());
}

CModalDriver::~CModalDriver() {
    if (m_hHook) ::UnhookWindowsHookEx(m_hHook);
    if (m_hReceiver) ::DestroyWindow(m_hReceiver);
    s_pActive = nullptr;
}

// The dialog is being created; the message waits until its modal loop runs.
LRESULT CALLBACK CModalDriver::OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    CModalDriver *pThis = s_pActive;
    if (code == HCBT_CREATEWND && pThis != nullptr) {
        const CBT_CREATEWNDW *pCreate = reinterpret_cast<const CBT_CREATEWNDW *>(lParam);
        // For a window that is not a child, hwndParent is the owner; the style test keeps out the
        // owner's own child controls.
        if (pCreate->lpcs->hwndParent == pThis->m_Owner && !(pCreate->lpcs->style & WS_CHILD))
            ::PostMessageW(pThis->m_hReceiver, kDialogCreated, wParam, 0);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK CModalDriver::OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kDialogCreated && s_pActive != nullptr) {
        const HWND dialog = reinterpret_cast<HWND>(wParam);
        // The dialog may have been destroyed between the post and its delivery; such a one is
        // neither counted nor acted on.
        if (::IsWindow(dialog)) {
            // Counted before the action runs, so the action sees its own dialog included.
            ++s_pActive->m_Count;
            s_pActive->m_Act(dialog);
        }
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace testing_support
