// The plug-in's side of the driver channel, against the stand-in driver.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "fakedriver/FakeDriver.h"
#include "link/Tavrel.h"

namespace {

// All four bytes differ and the top bit is set, so a wrong byte order, a swap with the high half
// or a sign extension changes the value.
const DWORD kPosLow = 0x89ABCDEF;
const DWORD kPosHigh = 0x00000012;
const DWORD kTime = 1234567;
// The Japanese characters show that the name travels as wide characters and not through a narrow
// code page.
const wchar_t kPath[] = L"C:\\Rec\\番組 2024.ts";

// Lowest byte first, as the block stores its numbers: 0x89ABCDEF becomes EF CD AB 89.
std::vector<BYTE> Dword(DWORD value) {
    return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

// Copies count bytes from offset. The range is not checked, so offset + count must not exceed the
// block's size.
std::vector<BYTE> Bytes(const std::vector<BYTE> &block, size_t offset, size_t count) {
    return std::vector<BYTE>(block.begin() + offset, block.begin() + offset + count);
}

class LinkTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT has ended the test early, so the link's handles cannot keep the
    // names in use for the next test.
    void TearDown() override { m_Link.Close(); }

    // The driver publishing a file, a position and a time.
    void StartDriver() {
        // A failed ASSERT in a helper returns from the helper only: the failure is recorded, but
        // the calling test goes on.
        ASSERT_TRUE(m_Driver.Create());
        ASSERT_TRUE(m_Driver.SetFileName(kPath));
        ASSERT_TRUE(m_Driver.SetPosition(kPosLow, kPosHigh));
        ASSERT_TRUE(m_Driver.SetTime(kTime));
    }
    // True when no handle to any of the three names is left open: a driver
    // can then create them afresh.
    bool NamesAreFree() {
        // The driver's own handles go first, or they would make Create fail by themselves. The
        // driver is left destroyed, so a test that wants it again has to create it anew.
        m_Driver.Destroy();
        const bool free = m_Driver.Create();
        m_Driver.Destroy();
        return free;
    }

    CFakeDriver m_Driver;
    ITavrel m_Link;
};

TEST(ObjectNameTest, FormatsBaseNameUnderscoreAndDecimalId) {
    struct Case {
        const WCHAR *base;
        DWORD processId;
        const wchar_t *expected;
    } const cases[] = {
        {tavrel::MAPPING_BASE_NAME, 1234, L"TavrelMemMap_1234"},
        {tavrel::MUTEX_BASE_NAME, 8, L"TavrelMutex_8"},
        {tavrel::EVENT_BASE_NAME, 0, L"TavrelPluginAction_0"},
        {tavrel::MUTEX_BASE_NAME, 4294967295u, L"TavrelMutex_-1"},
    };
    // The id is printed as a signed decimal: 4294967295 comes out as -1. Both sides must agree on
    // this, since the objects are found by name alone.
    for (const Case &c : cases) {
        EXPECT_EQ(c.expected, tavrel::FormatObjectName(c.base, c.processId));
    }
    // The names are ready without Create. 0x80000000 is the first id that turns negative when
    // printed as signed, so it would expose a driver and a link that format differently.
    const CFakeDriver driver(0x80000000u);
    EXPECT_EQ(driver.MappingName(),
              tavrel::FormatObjectName(tavrel::MAPPING_BASE_NAME, 0x80000000u));
    EXPECT_EQ(driver.MutexName(), tavrel::FormatObjectName(tavrel::MUTEX_BASE_NAME, 0x80000000u));
    EXPECT_EQ(driver.EventName(), tavrel::FormatObjectName(tavrel::EVENT_BASE_NAME, 0x80000000u));
}

TEST_F(LinkTest, OpenReadsWhatTheDriverPublishesWithoutWritingTheBlock) {
    StartDriver();
    ASSERT_TRUE(m_Link.Open(::GetCurrentProcessId()));
    EXPECT_TRUE(m_Link.IsOpen());
    // Taken after Open and compared after the three reads, so a byte changed by any of the reads
    // shows.
    std::vector<BYTE> before;
    ASSERT_TRUE(m_Driver.Snapshot(before));

    // Starting values that differ from the published ones, so that a read which reports success
    // without storing anything is noticed.
    std::wstring name = L"old";
    DWORD low = 0, high = 0, time = 0;
    EXPECT_TRUE(m_Link.GetFileName(name));
    EXPECT_TRUE(m_Link.GetPosition(low, high));
    EXPECT_TRUE(m_Link.GetTime(time));
    EXPECT_EQ(kPath, name);
    EXPECT_EQ(kPosLow, low);
    EXPECT_EQ(kPosHigh, high);
    EXPECT_EQ(kTime, time);
    std::vector<BYTE> after;
    ASSERT_TRUE(m_Driver.Snapshot(after));
    EXPECT_EQ(before, after);

    // Every read is fresh.
    ASSERT_TRUE(m_Driver.SetPosition(1, 2));
    ASSERT_TRUE(m_Driver.SetTime(3));
    // An empty name must replace the longer one already in the caller's string, not leave it
    // standing.
    ASSERT_TRUE(m_Driver.SetFileName(L""));
    EXPECT_TRUE(m_Link.GetPosition(low, high));
    EXPECT_TRUE(m_Link.GetTime(time));
    EXPECT_TRUE(m_Link.GetFileName(name));
    EXPECT_EQ(1u, low);
    EXPECT_EQ(2u, high);
    EXPECT_EQ(3u, time);
    EXPECT_EQ(L"", name);
}

TEST_F(LinkTest, OpenUsesTheProcessIdGiven) {
    // Any other id will do. Only this driver has objects, so an Open that ignored its argument
    // would either fail on the second call or succeed on the first.
    CFakeDriver other(::GetCurrentProcessId() + 4);
    ASSERT_TRUE(other.Create());
    EXPECT_FALSE(m_Link.Open(::GetCurrentProcessId()));
    EXPECT_FALSE(m_Link.IsOpen());
    EXPECT_TRUE(m_Link.Open(other.ProcessId()));
}

TEST_F(LinkTest, OpenFailsAndKeepsNothingWhenAnObjectIsMissing) {
    struct Case {
        const char *name;
        DWORD objects;
    } const cases[] = {
        {"no mapping", CFakeDriver::OBJECT_MUTEX | CFakeDriver::OBJECT_EVENT},
        {"no mutex", CFakeDriver::OBJECT_MAPPING | CFakeDriver::OBJECT_EVENT},
        {"no event", CFakeDriver::OBJECT_MAPPING | CFakeDriver::OBJECT_MUTEX},
        {"only the mapping", CFakeDriver::OBJECT_MAPPING},
        {"nothing", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With 0 the Create succeeds and makes nothing, which gives the case where no name exists
        // at all.
        ASSERT_TRUE(m_Driver.Create(c.objects));
        EXPECT_FALSE(m_Link.Open(::GetCurrentProcessId()));
        EXPECT_FALSE(m_Link.IsOpen());
        std::wstring name = L"keep";
        // A failed read leaves the caller's string as it was.
        EXPECT_FALSE(m_Link.GetFileName(name));
        EXPECT_EQ(L"keep", name);
        // Objects opened before the missing one was met must be closed again. With only the event
        // missing, for instance, a mapping or mutex handle left open would keep its name in use
        // here.
        EXPECT_TRUE(NamesAreFree());

        // Once the driver has made the rest, the next Open succeeds.
        ASSERT_TRUE(m_Driver.Create(c.objects));
        // Adds the objects this case left out to those already there, as when a link tries too
        // early and the driver completes its set later. A failed Open must not spoil the next one.
        ASSERT_TRUE(m_Driver.Create(CFakeDriver::OBJECT_ALL));
        ASSERT_TRUE(m_Driver.SetFileName(kPath));
        EXPECT_TRUE(m_Link.Open(::GetCurrentProcessId()));
        EXPECT_TRUE(m_Link.GetFileName(name));
        EXPECT_EQ(kPath, name);
        m_Link.Close();
        m_Driver.Destroy();
    }
}

TEST_F(LinkTest, OpenNeedsAMappingOfTheWholeBlock) {
    // The block is 468 bytes long: 467 is refused, 468 is just enough, and a longer section does
    // no harm.
    struct Case {
        DWORD size;
        bool opens;
    } const cases[] = {
        {4, false}, {100, false}, {467, false}, {468, true}, {4096, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        // A file-backed section keeps its exact size on every system.
        ASSERT_TRUE(m_Driver.Create(CFakeDriver::OBJECT_ALL, c.size, CFakeDriver::Backing::File));
        EXPECT_EQ(c.opens, m_Link.Open(::GetCurrentProcessId()));
        EXPECT_EQ(c.opens, m_Link.IsOpen());
        m_Link.Close();
        // Also covers the sections that were found but too short: their handles must not outlive
        // the failed Open.
        EXPECT_TRUE(NamesAreFree());
    }
}

TEST_F(LinkTest, OpenFailsOnASmallPagefileMapping) {
    ASSERT_TRUE(m_Driver.Create(CFakeDriver::OBJECT_ALL, 100));
    // Asks for the section's real size, since a request for 100 bytes may be rounded up to a page,
    // and then Open has no reason to fail.
    if (m_Driver.SectionSize() >= CFakeDriver::BLOCK_SIZE) {
        // Wine makes a pagefile-backed section a whole page long, so the
        // view can be made there; the file-backed cases stand in for it.
        GTEST_SKIP() << "the system gave the 100-byte section " << m_Driver.SectionSize()
                     << " bytes";
    }
    EXPECT_FALSE(m_Link.Open(::GetCurrentProcessId()));
    EXPECT_FALSE(m_Link.IsOpen());
    EXPECT_TRUE(NamesAreFree());
}

TEST_F(LinkTest, CloseReleasesEverythingAndMayBeRepeated) {
    // Close has to cope with a link that holds nothing, before any Open as well as after an
    // earlier Close.
    ITavrel neverOpened;
    neverOpened.Close();
    neverOpened.Close();
    EXPECT_FALSE(neverOpened.IsOpen());

    StartDriver();
    ASSERT_TRUE(m_Link.Open(::GetCurrentProcessId()));
    // While the link holds them, the objects outlive the driver's handles.
    m_Driver.Destroy();
    // The driver's handles are gone, so only those of the link can still keep the names in use.
    EXPECT_FALSE(m_Driver.Create());
    m_Driver.Destroy();

    m_Link.Close();
    EXPECT_FALSE(m_Link.IsOpen());
    m_Link.Close();
    EXPECT_TRUE(NamesAreFree());
}

TEST_F(LinkTest, AFailedOpenLeavesAnOpenLinkEmpty) {
    StartDriver();
    ASSERT_TRUE(m_Link.Open(::GetCurrentProcessId()));
    // From here on the objects live only through the link's own handles.
    m_Driver.Destroy();
    // Open lets go of what the link holds before it looks for the names. That closes the last
    // handles, the objects vanish and the open fails. Were the new handles opened first, the link
    // would find its own old objects and succeed.
    EXPECT_FALSE(m_Link.Open(::GetCurrentProcessId()));
    EXPECT_FALSE(m_Link.IsOpen());
    EXPECT_TRUE(NamesAreFree());
}

TEST_F(LinkTest, EveryOperationOnALinkNotOpenFailsAndTouchesNothing) {
    ASSERT_TRUE(m_Driver.Create());
    // With no server running, a stray signal stays pending for ConsumeSignal to find, and nothing
    // but the links could change the block.
    m_Driver.SetServing(false);
    // A pattern other than zero, so that stray zeros written to the block show up as well.
    ASSERT_TRUE(m_Driver.Fill(0xA5));
    const std::vector<BYTE> before = m_Driver.RawSnapshot();

    ITavrel closed;  // opened, then closed
    ASSERT_TRUE(closed.Open(::GetCurrentProcessId()));
    closed.Close();
    ITavrel neverOpened;
    // A closed link must behave just like one never opened; leftovers of its earlier Open must not
    // let an access through.
    for (ITavrel *link : {&neverOpened, &closed}) {
        std::wstring name = L"keep";
        DWORD low = 7, high = 8, time = 9;
        EXPECT_FALSE(link->GetFileName(name));
        EXPECT_FALSE(link->GetPosition(low, high));
        EXPECT_FALSE(link->GetTime(time));
        EXPECT_FALSE(link->RequestSeek(1, 2));
        EXPECT_EQ(L"keep", name);
        EXPECT_EQ(7u, low);
        EXPECT_EQ(8u, high);
        EXPECT_EQ(9u, time);
    }
    EXPECT_EQ(before, m_Driver.RawSnapshot());
    EXPECT_FALSE(m_Driver.ConsumeSignal());
}

TEST_F(LinkTest, GetFileNameReadsAtMost201UnitsUpToTheFirstNull) {
    // The field holds 202 units but at most 201 are taken. So 201 units and a null come back
    // whole, while 202 units without a null lose the last. A null earlier on ends the name,
    // whatever follows it: 11 units starting with abc and a null give abc.
    struct Case {
        const char *name;
        std::wstring units;  // written as they are, no terminator added
        std::wstring expected;
    } const cases[] = {
        {"empty", std::wstring(1, L'\0'), L""},
        {"terminated", std::wstring(kPath) + L'\0', kPath},
        {"200 units", std::wstring(200, L'a') + L'\0', std::wstring(200, L'a')},
        {"201 units", std::wstring(201, L'b') + L'\0', std::wstring(201, L'b')},
        {"202 units, no terminator", std::wstring(202, L'c'), std::wstring(201, L'c')},
        {"garbage after the null", std::wstring(L"abc\0defghij", 11), L"abc"},
    };
    StartDriver();
    ASSERT_TRUE(m_Link.Open(::GetCurrentProcessId()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_Driver.Fill(0xFF));  // no nulls anywhere in the field
        ASSERT_TRUE(m_Driver.WriteFileNameRaw(c.units.data(), c.units.size()));
        std::wstring name = L"old";
        EXPECT_TRUE(m_Link.GetFileName(name));
        EXPECT_EQ(c.expected, name);
    }
}

TEST_F(LinkTest, RequestSeekWritesTheThreeFieldsOnlyAndSignalsTheEvent) {
    StartDriver();
    // A running server would take the signal and clear the action to 0 before the block could be
    // compared.
    m_Driver.SetServing(false);
    ASSERT_TRUE(m_Driver.Fill(0x5A));
    const std::vector<BYTE> before = m_Driver.RawSnapshot();
    ASSERT_TRUE(m_Link.Open(::GetCurrentProcessId()));

    EXPECT_TRUE(m_Link.RequestSeek(kPosLow, kPosHigh));
    // The signal is still pending as no server took it, and the probe after it shows that
    // RequestSeek gave the mutex back.
    EXPECT_TRUE(m_Driver.ConsumeSignal());
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), m_Driver.ProbeMutex());

    // The old block with only the three fields replaced. Comparing whole blocks proves both that
    // the fields are right and that no other byte moved.
    std::vector<BYTE> expected = before;
    const std::vector<std::pair<size_t, DWORD>> written = {
        {CFakeDriver::OFFSET_ACTION, 9},
        {CFakeDriver::OFFSET_SEEKPOS_LOW, kPosLow},
        {CFakeDriver::OFFSET_SEEKPOS_HIGH, kPosHigh},
    };
    for (const auto &field : written) {
        const std::vector<BYTE> bytes = Dword(field.second);
        std::copy(bytes.begin(), bytes.end(), expected.begin() + field.first);
    }
    const std::vector<BYTE> after = m_Driver.RawSnapshot();
    EXPECT_EQ(expected, after);
    // Checks the action at the literal offset 0, independent of the driver's offset constant used
    // above.
    EXPECT_EQ(Dword(9), Bytes(after, 0, 4));
}

TEST_F(LinkTest, ASeekRequestReachesTheDriverWhichMovesThePosition) {
    StartDriver();
    ASSERT_TRUE(m_Link.Open(::GetCurrentProcessId()));
    // The halves form the 64-bit position 0x7FFFFFFFF. The low half is all ones, so a carry or
    // sign extension into the high half would be seen.
    ASSERT_TRUE(m_Link.RequestSeek(0xFFFFFFFF, 0x7));
    ASSERT_TRUE(m_Driver.WaitForSeeks(1, 10000));
    CFakeDriver::SeekRequest request = {};
    ASSERT_TRUE(m_Driver.LastSeek(request));
    EXPECT_EQ(9u, request.Action);
    EXPECT_EQ(0xFFFFFFFFu, request.PosLow);
    EXPECT_EQ(0x7u, request.PosHigh);
    DWORD low = 0, high = 0;
    // Read through the link, which closes the circle: the request went out by the event and comes
    // back as the published position.
    EXPECT_TRUE(m_Link.GetPosition(low, high));
    EXPECT_EQ(0xFFFFFFFFu, low);
    EXPECT_EQ(0x7u, high);
}

TEST_F(LinkTest, ARequestNotYetTakenIsOverwrittenByTheNext) {
    StartDriver();
    // Stops the server so that both requests are surely made before either is taken.
    m_Driver.SetServing(false);
    ASSERT_TRUE(m_Link.Open(::GetCurrentProcessId()));
    ASSERT_TRUE(m_Link.RequestSeek(100, 1));
    ASSERT_TRUE(m_Link.RequestSeek(200, 2));
    m_Driver.SetServing(true);
    ASSERT_TRUE(m_Driver.WaitForSeeks(1, 10000));
    const std::vector<CFakeDriver::SeekRequest> seeks = m_Driver.Seeks();
    // The block has one set of request fields and no queue, so the second request replaces the
    // first: only 200 and 2 are ever seen.
    ASSERT_EQ(1u, seeks.size());
    EXPECT_EQ(200u, seeks[0].PosLow);
    EXPECT_EQ(2u, seeks[0].PosHigh);
}

// The one slow case: it has to sit out the whole 10,000 ms wait.
TEST_F(LinkTest, AMutexHeldPastTheWaitFailsTheOperationWithoutTouchingTheBlock) {
    StartDriver();
    m_Driver.SetServing(false);
    ASSERT_TRUE(m_Link.Open(::GetCurrentProcessId()));
    // Held longer than the wait: a wait without its time-out would get the
    // mutex in the end and succeed.
    ASSERT_TRUE(m_Driver.HoldMutex(40000));
    // The raw snapshot does not wait for the mutex, which another thread holds at this point.
    const std::vector<BYTE> before = m_Driver.RawSnapshot();
    const DWORD start = ::GetTickCount();
    EXPECT_FALSE(m_Link.RequestSeek(kPosLow + 1, kPosHigh + 1));
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // gives 0x200, or 512 ms.
    const DWORD elapsed = ::GetTickCount() - start;
    // Somewhat below 10,000 ms because the tick count moves in coarse steps. The upper bound is
    // the length of the hold, so passing it would mean the link had waited for the mutex to come
    // free.
    EXPECT_GE(elapsed, 9500u);
    EXPECT_LT(elapsed, 40000u);
    EXPECT_EQ(before, m_Driver.RawSnapshot());
    EXPECT_FALSE(m_Driver.ConsumeSignal());
    m_Driver.LetGoOfMutex();
    // Had the timed-out link ended up owning the mutex after all, this probe would time out.
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), m_Driver.ProbeMutex());
}

// An abandoned mutex is given back at once and the access skipped; the next
// access goes through.
TEST_F(LinkTest, AnAbandonedMutexSkipsOneAccessAndIsReleased) {
    // Declared ahead of the cases because their lambdas capture these by reference: each operation
    // stores its result here and checkRead looks at it afterwards.
    std::wstring name;
    DWORD low = 0, high = 0, time = 0;
    CFakeDriver::SeekRequest request = {};
    struct Case {
        const char *name;
        std::function<bool(ITavrel &)> operation;
        std::function<void()> checkRead;  // after the access that goes through
    };
    const Case cases[] = {
        {"GetFileName", [&](ITavrel &link) { return link.GetFileName(name); },
         [&] { EXPECT_EQ(kPath, name); }},
        {"GetPosition", [&](ITavrel &link) { return link.GetPosition(low, high); },
         [&] {
             // The low half is what the dying thread wrote before it ended. The link hands on the
             // block as it stands and does not repair it.
             EXPECT_EQ(0xDEADu, low);
             EXPECT_EQ(kPosHigh, high);
         }},
        {"GetTime", [&](ITavrel &link) { return link.GetTime(time); },
         [&] { EXPECT_EQ(kTime, time); }},
        {"RequestSeek", [&](ITavrel &link) { return link.RequestSeek(5, 6); },
         [&] {
             EXPECT_TRUE(m_Driver.ConsumeSignal());
             ASSERT_TRUE(m_Driver.GetRequestFields(request));
             EXPECT_EQ(9u, request.Action);
             EXPECT_EQ(5u, request.PosLow);
             EXPECT_EQ(6u, request.PosHigh);
         }},
    };
    StartDriver();
    m_Driver.SetServing(false);
    ASSERT_TRUE(m_Link.Open(::GetCurrentProcessId()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        name = L"keep";
        // Marker values that no case publishes, so a skipped read that stored anything is caught.
        low = high = time = 77;
        // The driver's thread dies half-way through a position update.
        ASSERT_TRUE(m_Driver.AbandonMutex([&] { m_Driver.SetPosition(0xDEAD, kPosHigh); }));
        // This has to be the raw form: a snapshot that took the mutex would use up the abandonment
        // meant for the link.
        const std::vector<BYTE> before = m_Driver.RawSnapshot();

        // The wait does give the link ownership, but the abandoned state means the block may be
        // half written, so the operation fails and leaves the results, the block and the event
        // alone.
        EXPECT_FALSE(c.operation(m_Link));
        EXPECT_EQ(L"keep", name);
        EXPECT_EQ(77u, low);
        EXPECT_EQ(77u, high);
        EXPECT_EQ(77u, time);
        EXPECT_EQ(before, m_Driver.RawSnapshot());
        EXPECT_FALSE(m_Driver.ConsumeSignal());
        // Free, and no longer abandoned: the link took the abandonment.
        EXPECT_EQ(DWORD(WAIT_OBJECT_0), m_Driver.ProbeMutex());

        // The same operation on the same link, without another Open: one abandonment costs one
        // access and not the connection.
        EXPECT_TRUE(c.operation(m_Link));
        c.checkRead();
    }
}

class LockTest : public ::testing::Test {
protected:
    // When an ASSERT fails here, the test body is not run, so the tests can rely on a valid
    // handle.
    void SetUp() override {
        ASSERT_TRUE(m_Driver.Create(CFakeDriver::OBJECT_MUTEX));
        m_hMutex.reset(::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, m_Driver.MutexName().c_str()));
        ASSERT_TRUE(m_hMutex.is_valid());
    }

    CFakeDriver m_Driver;
    // A handle separate from the driver's own, as a link in another process would have. Declared
    // after the driver, it is closed before the driver is destroyed.
    win::unique_handle m_hMutex;
};

TEST_F(LockTest, HoldsOnlyAfterAPlainWaitAndReleasesOnLeavingTheScope) {
    struct Case {
        const char *name;
        bool abandon;
        bool nullHandle;
        BOOL locked;
    } const cases[] = {
        {"free mutex", false, false, TRUE},
        {"abandoned mutex", true, false, FALSE},
        {"null handle", false, true, FALSE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.abandon) {
            ASSERT_TRUE(m_Driver.AbandonMutex());
        }
        {
            const HANDLE h = c.nullHandle ? nullptr : m_hMutex.get();
            const CLock lock(h);
            EXPECT_EQ(c.locked, lock.m_fLocked);
            // The lock keeps the handle only while it owns the mutex. A null member therefore
            // tells the destructor that there is nothing to release.
            EXPECT_EQ(c.locked ? h : nullptr, lock.m_hMutex);
            // A mutex lets its owning thread in again, so the time-out shows that the probe waits
            // on another thread. In the abandoned case the mutex is already free while the lock
            // object still exists: it was given back during construction.
            EXPECT_EQ(DWORD(c.locked ? WAIT_TIMEOUT : WAIT_OBJECT_0), m_Driver.ProbeMutex());
        }
        EXPECT_EQ(DWORD(WAIT_OBJECT_0), m_Driver.ProbeMutex());
    }
}

TEST_F(LockTest, ReleasesWhenAFailureLeavesTheScope) {
    try {
        const CLock lock(m_hMutex.get());
        ASSERT_TRUE(lock.m_fLocked);
        // Stack unwinding runs the lock's destructor before the handler is entered, so no explicit
        // release is needed on the way out.
        throw std::bad_alloc();
    } catch (const std::bad_alloc &) {
    }
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), m_Driver.ProbeMutex());
}

TEST_F(LockTest, AMovedHoldIsReleasedOnceByItsNewOwner) {
    // One hold of this thread's own underneath: a second release would
    // drop it too.
    ASSERT_EQ(DWORD(WAIT_OBJECT_0), ::WaitForSingleObject(m_hMutex.get(), 0));
    {
        CLock first(m_hMutex.get());
        ASSERT_TRUE(first.m_fLocked);
        const CLock second(std::move(first));
        // The source gives up both the flag and the handle, which leaves its destructor with
        // nothing to release.
        EXPECT_FALSE(first.m_fLocked);
        EXPECT_EQ(nullptr, first.m_hMutex);
        EXPECT_TRUE(second.m_fLocked);
        EXPECT_EQ(m_hMutex.get(), second.m_hMutex);
    }
    // The thread held the mutex twice, and leaving the scope released it once, so it is still
    // owned. Two releases would have freed it and the probe would have got it.
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), m_Driver.ProbeMutex());
    ::ReleaseMutex(m_hMutex.get());
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), m_Driver.ProbeMutex());
}

}  // namespace
