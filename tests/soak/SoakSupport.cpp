/*
 * Gives a soak run its repeatable random numbers, its crash and hang reports and its counts of
 * open system resources. The seed comes from the environment or from the clock, and SetContext and
 * SetStep keep a description of the current work that the crash filter and the watchdog thread
 * print before the process ends. The resource meter tries its counting methods on probe objects
 * when it is built and keeps the first that reacts, so Take and Inventory depend on that choice.
 */
#include "SoakSupport.h"

#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace soak {

namespace {

// The watchdog thread reads the two strings while other threads may set them, so they are touched
// only with this lock held.
std::mutex g_ContextLock;
std::string g_Context;
std::string g_Step;

void PrintContext(const char *what) {
    // Works on a copy, so the lock is free again before the slow output starts. Each stream is
    // flushed at once because the process may be ended right afterwards without the usual flush at
    // exit.
    const std::string context = CurrentContext();
    fprintf(stderr, "\n*** %s\n%s\n", what, context.c_str());
    fflush(stderr);
    fprintf(stdout, "\n*** %s\n%s\n", what, context.c_str());
    fflush(stdout);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS *pInfo) {
    char what[96];
    snprintf(what, sizeof(what), "crash: exception 0x%08lX at %p",
             pInfo && pInfo->ExceptionRecord ? pInfo->ExceptionRecord->ExceptionCode : 0ul,
             pInfo && pInfo->ExceptionRecord ? pInfo->ExceptionRecord->ExceptionAddress : nullptr);
    PrintContext(what);
    // This answer ends the process without the system's crash dialog, which would otherwise hold
    // up an unattended run.
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

// The SplitMix64 generator: the state moves by a fixed step and a copy of it is scrambled. The
// whole sequence follows from the starting state, which is what makes a replay possible. Overflow
// wraps, as the method expects of unsigned numbers.
uint64_t CRandom::Next() {
    uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// With no buffer the call returns the size needed, terminator included, so a variable set to
// nothing still gives 1 and counts as set.
bool EnvIsSet(const wchar_t *name) { return ::GetEnvironmentVariableW(name, nullptr, 0) > 0; }

uint64_t EnvNumber(const wchar_t *name, uint64_t fallback) {
    WCHAR text[64] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, text, 64);
    // A result of 64 or more is the size that would have been needed; the buffer then holds no
    // usable text.
    if (length == 0 || length >= 64) return fallback;
    const wchar_t *p = text;
    unsigned base = 10;
    if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) {
        base = 16;
        p += 2;
    }
    uint64_t value = 0;
    // Tells a number from a bare prefix: "0x1F" gives 31, but "0x" has no digits and gives the
    // fallback. One wrong character, as in "12a", rejects the whole text.
    bool any = false;
    for (; *p; ++p) {
        unsigned digit;
        if (*p >= L'0' && *p <= L'9')
            digit = *p - L'0';
        else if (base == 16 && *p >= L'a' && *p <= L'f')
            digit = *p - L'a' + 10;
        else if (base == 16 && *p >= L'A' && *p <= L'F')
            digit = *p - L'A' + 10;
        else
            return fallback;
        value = value * base + digit;
        any = true;
    }
    return any ? value : fallback;
}

uint64_t RunSeed() {
    // A value that is set but cannot be read gives seed 1 and not a random one, so the run stays
    // repeatable.
    if (EnvIsSet(L"TAVREL_SOAK_SEED")) return EnvNumber(L"TAVREL_SOAK_SEED", 1);
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    // The process ID sits in the high half, so runs started in parallel at the same moment still
    // get different seeds.
    CRandom mix(static_cast<uint64_t>(counter.QuadPart) ^
                (static_cast<uint64_t>(::GetCurrentProcessId()) << 32) ^ ::GetTickCount());
    // Kept below 2^53 so that it survives being pasted anywhere.
    return mix.Next() & 0x1FFFFFFFFFFFFFull;
}

std::string ReplayLine(uint64_t seed, const std::string &sizes) {
    return "replay with TAVREL_SOAK_SEED=" + std::to_string(seed) + " " + sizes;
}

void SetContext(const std::string &context) {
    std::lock_guard<std::mutex> lock(g_ContextLock);
    g_Context = context;
    // A step belongs to its context; a leftover one would send the reader of a crash report to the
    // wrong place.
    g_Step.clear();
}

void SetStep(const std::string &step) {
    std::lock_guard<std::mutex> lock(g_ContextLock);
    g_Step = step;
}

std::string CurrentContext() {
    std::lock_guard<std::mutex> lock(g_ContextLock);
    return g_Step.empty() ? g_Context : g_Context + "\n  at " + g_Step;
}

void InstallCrashReporter() { ::SetUnhandledExceptionFilter(OnUnhandledException); }

CWatchdog::CWatchdog()
    : m_hChanged(nullptr),
      m_hThread(nullptr),
      m_Deadline(0),
      m_Armed(0),
      m_Quit(0) {
    // An event that resets itself: each signal ends one wait, and nobody has to clear it. It must
    // exist before the thread starts, as the thread waits on it.
    m_hChanged = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hThread = ::CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

// The flag is set before the signal so that the woken thread finds it. The thread is then waited
// for before the event is closed and the members go, because it uses both up to its last step.
CWatchdog::~CWatchdog() {
    ::InterlockedExchange(&m_Quit, 1);
    ::SetEvent(m_hChanged);
    if (m_hThread) {
        ::WaitForSingleObject(m_hThread, INFINITE);
        ::CloseHandle(m_hThread);
    }
    if (m_hChanged) ::CloseHandle(m_hChanged);
}

// The deadline is stored before the armed flag; the other way round, the thread could see itself
// armed with an old deadline and end the process. Arming again simply replaces the deadline.
void CWatchdog::Arm(DWORD deadlineMs) {
    ::InterlockedExchange(&m_Deadline, static_cast<LONG>(::GetTickCount() + deadlineMs));
    ::InterlockedExchange(&m_Armed, 1);
    ::SetEvent(m_hChanged);
}

// The signal makes the thread drop its timed wait and go back to waiting without limit.
void CWatchdog::Disarm() {
    ::InterlockedExchange(&m_Armed, 0);
    ::SetEvent(m_hChanged);
}

DWORD WINAPI CWatchdog::Run(LPVOID self) {
    CWatchdog *pThis = static_cast<CWatchdog *>(self);
    // Every wake leads back here, whether from a signal or from the time running out, and the
    // flags are read afresh. A wait that ends a little early just waits for the rest.
    while (!pThis->m_Quit) {
        DWORD wait = INFINITE;
        if (pThis->m_Armed) {
            // The tick count wraps at 32 bits, and the signed difference still comes out right.
            // Armed at tick 4294967040 for 1000 ms, the deadline wraps to 744; at tick 244 the
            // difference is 500. This holds for deadlines under 2^31 ms, about 24 days.
            const LONG left =
                static_cast<LONG>(static_cast<DWORD>(pThis->m_Deadline) - ::GetTickCount());
            if (left <= 0) {
                // The report comes first, since nothing runs after the next call. Terminating
                // skips destructors and exit handlers, which could themselves wait on the thread
                // that hangs.
                PrintContext("hang: a step outlasted its deadline");
                ::TerminateProcess(::GetCurrentProcess(), 3);
            }
            wait = static_cast<DWORD>(left);
        }
        ::WaitForSingleObject(pThis->m_hChanged, wait);
    }
    return 0;
}

// --- resource counts -------------------------------------------------------

namespace {

// Every handle value of this process that names an open handle. The table
// hands out the lowest free slots first, so the open handles sit low: the
// scan stops a thousand empty slots past the last open one. It asks the
// system about this process's own table only; Wine's server crashes when a
// process asks for the system-wide handle list while another one is being
// created, which a test run in parallel does all the time.
template <typename F>
long ForEachHandle(F f) {
    // Handle values are multiples of four, so 1,024 empty slots span 4,096 values. With the last
    // open handle at 0x0F00 the scan runs up to 0x1F00, and it covers everything below 0x1000 in
    // any case.
    const ULONG_PTR kStep = 4, kEmptyRun = 1024 * kStep;
    long open = 0;
    ULONG_PTR last = 0;
    for (ULONG_PTR value = kStep; value < last + kEmptyRun || value < 0x1000; value += kStep) {
        DWORD flags = 0;
        const HANDLE handle = reinterpret_cast<HANDLE>(value);
        // The call fails for a value that names no open handle, which makes it the test for an
        // empty slot.
        if (!::GetHandleInformation(handle, &flags)) continue;
        ++open;
        last = value;
        f(handle);
    }
    return open;
}

long ScannedHandles() {
    return ForEachHandle([](HANDLE) {});
}

typedef LONG(WINAPI *QueryObjectFunc)(HANDLE, int, PVOID, ULONG, PULONG);

// The object's type (information class 2) or name (class 1).
std::string HandleText(HANDLE handle, int informationClass) {
    // The function is looked up at run time in a library that is already loaded. Each failure
    // gives "?", which Inventory leaves out when it stands for a name.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const FARPROC proc = ntdll ? ::GetProcAddress(ntdll, "NtQueryObject") : nullptr;
    if (proc == nullptr) return "?";
    const QueryObjectFunc query = reinterpret_cast<QueryObjectFunc>(reinterpret_cast<void *>(proc));
    // Both information classes start with a UNICODE_STRING whose text is placed in this same
    // buffer, so the buffer must outlive the reading of the name. The alignment suits the pointer
    // in that struct.
    alignas(8) BYTE buffer[2048] = {};
    ULONG length = 0;
    if (query(handle, informationClass, buffer, sizeof(buffer), &length) < 0) return "?";
    const UNICODE_STRING *name = reinterpret_cast<const UNICODE_STRING *>(buffer);
    std::string text;
    // Length counts bytes, not characters, and the text need not end in a zero. An object without
    // a name has length 0 and gives an empty string.
    for (USHORT i = 0; i < name->Length / 2; ++i) {
        const WCHAR c = name->Buffer[i];
        text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    return text;
}

// Device contexts and regions come and go with the system's DC cache and the
// windows' update regions, whatever the plug-in does; it makes neither.
bool IsCountedGdiType(DWORD type) {
    // Type 0 is the answer for a value that names no object.
    return type != 0 && type != OBJ_DC && type != OBJ_METADC && type != OBJ_MEMDC &&
           type != OBJ_ENHMETADC && type != OBJ_REGION;
}

// Wine keeps a GDI object's table index in the low word of its handle and
// answers GetObjectType for the bare index; a live object is then an index
// that has a type. Windows does not, and there GetGuiResources works.
long GdiIndexScan() {
    long live = 0;
    for (ULONG_PTR index = 1; index < 0x10000; ++index)
        if (IsCountedGdiType(::GetObjectType(reinterpret_cast<HGDIOBJ>(index)))) ++live;
    return live;
}

BOOL CALLBACK CountChild(HWND, LPARAM lParam) {
    ++*reinterpret_cast<long *>(lParam);
    return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND hwnd, LPARAM lParam) {
    // One counter is passed through both callbacks. EnumChildWindows visits descendants at every
    // depth, so CountChild need not go further down itself.
    ++*reinterpret_cast<long *>(lParam);
    ::EnumChildWindows(hwnd, CountChild, lParam);
    return TRUE;
}

long ThreadWindows() {
    long count = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), CountTopLevel, reinterpret_cast<LPARAM>(&count));
    return count;
}

// A source works when it rises while one more object of its kind exists
// and falls back once that object is gone.
template <typename Count, typename Make, typename Free>
bool SeesOneComeAndGo(Count count, Make make, Free release) {
    // A source that always answers 0 never rises; a count of windows may
    // rightly start at 0.
    const long before = count();
    // A negative count means the source cannot answer at all, so no probe object is made for it.
    if (before < 0) return false;
    auto object = make();
    const long during = count();
    // Nothing returns between making and releasing, so the probe itself leaves no object behind.
    release(object);
    const long after = count();
    return during > before && after == before;
}

}  // namespace

// Makes the system create the brushes, cursors and icons that it sets up on first use and then
// keeps. Run before the first count, this stops them from showing up later as growth. The drawing
// goes to a bitmap in memory, so nothing appears on screen.
void PrimeSystemCaches() {
    const HDC screen = ::GetDC(nullptr);
    const HDC dc = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 64, 64);
    // The old bitmap is kept because it must be selected back before the new one is deleted: a
    // bitmap still selected into a device context cannot be deleted properly.
    const HGDIOBJ old = ::SelectObject(dc, bitmap);
    for (int colour = 0; colour <= COLOR_MENUBAR; ++colour) {
        RECT rc = {0, 0, 32, 32};
        ::FillRect(dc, &rc, ::GetSysColorBrush(colour));
    }
    const UINT edges[] = {EDGE_RAISED, EDGE_SUNKEN,     EDGE_ETCHED,
                          EDGE_BUMP,   BDR_RAISEDOUTER, BDR_SUNKENINNER};
    const UINT flags[] = {BF_RECT,           BF_RECT | BF_SOFT,   BF_RECT | BF_FLAT,
                          BF_RECT | BF_MONO, BF_RECT | BF_MIDDLE, BF_DIAGONAL};
    for (UINT edge : edges) {
        for (UINT flag : flags) {
            RECT rc = {0, 0, 32, 32};
            ::DrawEdge(dc, &rc, edge, flag);
        }
    }
    const UINT types[] = {DFC_BUTTON, DFC_CAPTION, DFC_MENU, DFC_SCROLL};
    const UINT extras[] = {0, DFCS_INACTIVE, DFCS_PUSHED, DFCS_CHECKED, DFCS_FLAT};
    for (UINT type : types) {
        for (UINT state = 0; state <= 0x20; ++state) {
            for (UINT extra : extras) {
                RECT rc = {0, 0, 32, 32};
                ::DrawFrameControl(dc, &rc, type, state | extra);
            }
        }
    }
    RECT focus = {0, 0, 32, 32};
    ::DrawFocusRect(dc, &focus);
    const LPCWSTR cursors[] = {IDC_ARROW,    IDC_IBEAM,       IDC_WAIT,   IDC_CROSS,  IDC_UPARROW,
                               IDC_SIZENWSE, IDC_SIZENESW,    IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL,
                               IDC_NO,       IDC_APPSTARTING, IDC_HELP,   IDC_HAND};
    for (LPCWSTR cursor : cursors)
        ::DrawIconEx(dc, 0, 0, ::LoadCursorW(nullptr, cursor), 0, 0, 0, nullptr, DI_NORMAL);
    const LPCWSTR icons[] = {IDI_APPLICATION, IDI_HAND,     IDI_QUESTION,
                             IDI_EXCLAMATION, IDI_ASTERISK, IDI_WINLOGO};
    for (LPCWSTR icon : icons)
        ::DrawIconEx(dc, 0, 0, ::LoadIconW(nullptr, icon), 0, 0, 0, nullptr, DI_NORMAL);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
}

// For each kind of resource the system's own counter is tried first and the slower substitute only
// if that does not react. When neither does, the source stays NONE and the count is -1. The probes
// are real objects, so building a meter briefly creates an event, a brush and a window.
CResourceMeter::CResourceMeter() : m_HandleSource(NONE), m_GdiSource(NONE), m_UserSource(NONE) {
    const auto makeEvent = [] { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); };
    const auto closeEvent = [](HANDLE h) { ::CloseHandle(h); };
    for (Source s : {PROCESS_COUNT, HANDLE_SCAN}) {
        if (SeesOneComeAndGo([&] { return Handles(s); }, makeEvent, closeEvent)) {
            m_HandleSource = s;
            break;
        }
    }
    const auto makeBrush = [] { return ::CreateSolidBrush(RGB(1, 2, 3)); };
    const auto deleteBrush = [](HBRUSH h) { ::DeleteObject(h); };
    for (Source s : {GUI_RESOURCES, GDI_INDEX_SCAN}) {
        if (SeesOneComeAndGo([&] { return Gdi(s); }, makeBrush, deleteBrush)) {
            m_GdiSource = s;
            break;
        }
    }
    const auto makeWindow = [] {
        return ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    };
    const auto destroyWindow = [](HWND h) { ::DestroyWindow(h); };
    // The substitute counts windows of the calling thread only, so with it Take must run on the
    // thread that owns the windows of interest.
    for (Source s : {GUI_RESOURCES, THREAD_WINDOWS}) {
        if (SeesOneComeAndGo([&] { return User(s); }, makeWindow, destroyWindow)) {
            m_UserSource = s;
            break;
        }
    }
}

// Here -1 means that the source gives no answer, which SeesOneComeAndGo must be able to tell from
// a true count of 0.
long CResourceMeter::Handles(Source source) const {
    switch (source) {
    case PROCESS_COUNT: {
        DWORD count = 0;
        return ::GetProcessHandleCount(::GetCurrentProcess(), &count) ? static_cast<long>(count)
                                                                      : -1;
    }
    case HANDLE_SCAN:
        return ScannedHandles();
    default:
        return -1;
    }
}

long CResourceMeter::Gdi(Source source) const {
    switch (source) {
    case GUI_RESOURCES:
        return static_cast<long>(::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS));
    case GDI_INDEX_SCAN:
        return GdiIndexScan();
    default:
        return -1;
    }
}

long CResourceMeter::User(Source source) const {
    switch (source) {
    case GUI_RESOURCES:
        return static_cast<long>(::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS));
    case THREAD_WINDOWS:
        return ThreadWindows();
    default:
        return -1;
    }
}

std::vector<std::string> CResourceMeter::Inventory() const {
    std::vector<std::string> lines;
    ForEachHandle([&](HANDLE handle) {
        char line[32];
        snprintf(line, sizeof(line), "handle 0x%04X ",
                 static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(handle)));
        const std::string type = HandleText(handle, 2);
        // Asking for the name of a file object can block for good, for instance on a pipe with a
        // read pending, so files are listed by type alone.
        const std::string name = type == "File" ? std::string() : HandleText(handle, 1);
        lines.push_back(line + type + (name.empty() || name == "?" ? "" : " " + name));
    });
    // Goes through the same indices and the same filter as GdiIndexScan, so the lines match what
    // Take counts. The system's counter gives a number only, with nothing to list.
    if (m_GdiSource == GDI_INDEX_SCAN) {
        for (ULONG_PTR index = 1; index < 0x10000; ++index) {
            const DWORD type = ::GetObjectType(reinterpret_cast<HGDIOBJ>(index));
            if (!IsCountedGdiType(type)) continue;
            char line[64];
            snprintf(line, sizeof(line), "GDI 0x%04X type %lu", static_cast<unsigned>(index), type);
            lines.push_back(line);
        }
    }
    return lines;
}

// A kind without a source gives -1 each time, so two takes compare as equal and report no growth.
ResourceCounts CResourceMeter::Take() const {
    ResourceCounts counts;
    counts.Handles = Handles(m_HandleSource);
    counts.Gdi = Gdi(m_GdiSource);
    counts.User = User(m_UserSource);
    return counts;
}

std::string CResourceMeter::Describe() const {
    // The wording matters when totals are compared between machines: different sources count
    // different things, so only numbers from the same source belong together.
    const auto name = [](Source s) -> const char * {
        switch (s) {
        case PROCESS_COUNT:
            return "GetProcessHandleCount";
        case HANDLE_SCAN:
            return "a scan of the process's handle values (GetProcessHandleCount reports 0 here)";
        case GUI_RESOURCES:
            return "GetGuiResources";
        case GDI_INDEX_SCAN:
            return "a scan of GDI table indices, DCs and regions left out (GetGuiResources reports "
                   "0 here)";
        case THREAD_WINDOWS:
            return "the thread's windows (GetGuiResources reports 0 here)";
        default:
            return "not reported by this platform";
        }
    };
    return std::string("handles: ") + name(m_HandleSource) + "; GDI objects: " + name(m_GdiSource) +
           "; USER objects: " + name(m_UserSource);
}

}  // namespace soak
