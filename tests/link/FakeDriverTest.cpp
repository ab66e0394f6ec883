// The stand-in driver itself: later suites build on what it promises.
#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "fakedriver/FakeDriver.h"

namespace {

// These tests drive a fake driver from both sides: through its own methods, and through the named
// mapping and event that another party would open. A request is written into the shared fields
// first and the event is set afterwards, which wakes a serving thread that handles seeks and calls
// the hook. Since that thread runs beside the test, results are read only after a bounded wait or
// once serving has stopped. Further tests cover the mutex, the file name field, a short mapping
// and playback by the clock.
win::unique_handle OpenDriverEvent(const CFakeDriver &driver) {
    return win::unique_handle(::OpenEventW(EVENT_ALL_ACCESS, FALSE, driver.EventName().c_str()));
}

// Polls, since a signal that carries no seek leaves nothing to wait on.
bool WaitForSignals(const CFakeDriver &driver, size_t count) {
    // Gives up after 5000 sleeps of at least a millisecond each, so a lost signal costs some
    // seconds and not a hang. The count is read once more after the loop, so a signal that arrives
    // during the last sleep still counts.
    for (int i = 0; i < 5000 && driver.SignalCount() < count; ++i) ::Sleep(1);
    return driver.SignalCount() >= count;
}

TEST(FakeDriverTest, CreatesSomeObjectsThenTheRestAndOwnsItsNames) {
    CFakeDriver driver;
    ASSERT_TRUE(driver.Create(CFakeDriver::OBJECT_MUTEX));
    EXPECT_TRUE(driver.HasMutex());
    EXPECT_FALSE(driver.HasMapping());
    EXPECT_FALSE(driver.HasEvent());
    EXPECT_FALSE(driver.IsServing());
    // The second call adds the missing objects beside the mutex this driver already owns; only a
    // name held by someone else makes Create fail, as the rival shows.
    ASSERT_TRUE(driver.Create());
    EXPECT_TRUE(driver.HasMapping() && driver.HasEvent());
    EXPECT_EQ(DWORD(CFakeDriver::BLOCK_SIZE), driver.MappingSize());
    EXPECT_TRUE(driver.IsServing());

    CFakeDriver rival;
    EXPECT_FALSE(rival.Create());
    // A refused Create leaves nothing half made. Any object left here would keep its name in use
    // and spoil the rival's second attempt below.
    EXPECT_FALSE(rival.HasMapping() || rival.HasMutex() || rival.HasEvent());
    driver.Destroy();
    EXPECT_FALSE(driver.HasMapping() || driver.HasMutex() || driver.HasEvent());
    EXPECT_FALSE(driver.IsServing());
    EXPECT_TRUE(rival.Create());
}

// A driver opened again meets the objects that the plug-in's link kept
// open after the host closed the driver, and shares them again.
TEST(FakeDriverTest, ReopenTakesOverObjectsOthersKeptOpen) {
    CFakeDriver driver;
    ASSERT_TRUE(driver.Create());
    // Windows keeps a named object alive while a handle to it is open, so this handle makes the
    // mapping outlast Destroy.
    const win::unique_handle kept(
        ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, driver.MappingName().c_str()));
    ASSERT_TRUE(kept.is_valid());
    const win::unique_view view(::MapViewOfFile(kept.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_TRUE(view.is_valid());
    driver.Destroy();
    EXPECT_FALSE(driver.Create()) << "Create still refuses a name in use";
    ASSERT_TRUE(driver.Reopen());
    EXPECT_TRUE(driver.IsServing());
    ASSERT_TRUE(driver.SetTime(4321));
    DWORD seen = 0;
    // The view was mapped before Destroy, so finding 4321 through it proves that Reopen joined the
    // same memory and did not make a new block.
    memcpy(&seen, static_cast<const BYTE *>(view.get()) + CFakeDriver::OFFSET_CURTIME,
           sizeof(seen));
    EXPECT_EQ(4321u, seen);
}

TEST(FakeDriverTest, ServesSeekRequestsOnlyAndCallsTheHook) {
    CFakeDriver driver;
    ASSERT_TRUE(driver.Create());
    std::mutex lock;
    std::vector<CFakeDriver::SeekRequest> hooked;
    driver.SetSeekHook([&](const CFakeDriver::SeekRequest &request) {
        // The hook runs on the serving thread, so the vector is touched only under the lock, here
        // and in the final checks.
        std::lock_guard<std::mutex> guard(lock);
        hooked.push_back(request);
    });
    const win::unique_handle event = OpenDriverEvent(driver);
    ASSERT_TRUE(event.is_valid());
    EXPECT_FALSE(driver.WaitForSeeks(1, 20));

    // Action 3 is no seek: the signal is counted, but the seek count stays 0 and the field keeps
    // its 3. A served seek has its action set back to 0.
    ASSERT_TRUE(driver.SetRequestFields({3, 1, 1}));
    ::SetEvent(event.get());
    ASSERT_TRUE(WaitForSignals(driver, 1));
    EXPECT_EQ(0u, driver.SeekCount());
    CFakeDriver::SeekRequest fields = {};
    ASSERT_TRUE(driver.GetRequestFields(fields));
    EXPECT_EQ(3u, fields.Action);

    // Both halves have their top bit set and differ, so a sign extension or a swap of low and high
    // would show in the checks below.
    ASSERT_TRUE(driver.SetRequestFields({9, 0x80000001, 0xFFFFFFFF}));
    ::SetEvent(event.get());
    ASSERT_TRUE(driver.WaitForSeeks(1, 10000));
    CFakeDriver::SeekRequest seek = {};
    ASSERT_TRUE(driver.LastSeek(seek));
    EXPECT_EQ(9u, seek.Action);
    EXPECT_EQ(0x80000001u, seek.PosLow);
    EXPECT_EQ(0xFFFFFFFFu, seek.PosHigh);
    DWORD low = 0, high = 0;
    ASSERT_TRUE(driver.GetPosition(low, high));
    EXPECT_EQ(0x80000001u, low);
    EXPECT_EQ(0xFFFFFFFFu, high);
    ASSERT_TRUE(driver.GetRequestFields(fields));
    EXPECT_EQ(0u, fields.Action);
    EXPECT_EQ(2u, driver.SignalCount());
    driver.SetServing(false);  // the hook has run once the thread has ended
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(1u, hooked.size());
    EXPECT_EQ(0x80000001u, hooked[0].PosLow);
}

TEST(FakeDriverTest, HoldsAndAbandonsTheMutexOnDemand) {
    CFakeDriver driver;
    ASSERT_TRUE(driver.Create(CFakeDriver::OBJECT_MUTEX));
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), driver.ProbeMutex());

    ASSERT_TRUE(driver.HoldMutex());
    EXPECT_TRUE(driver.IsHoldingMutex());
    EXPECT_FALSE(driver.HoldMutex());
    EXPECT_FALSE(driver.AbandonMutex());
    // A mutex lets its owning thread in again, so a timeout also shows that the holder is another
    // thread than the one probing.
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), driver.ProbeMutex());
    driver.LetGoOfMutex();
    EXPECT_FALSE(driver.IsHoldingMutex());
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), driver.ProbeMutex());

    ASSERT_TRUE(driver.HoldMutex(30));  // lets go by itself
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), driver.ProbeMutex(10000));

    ASSERT_TRUE(driver.AbandonMutex());
    // Windows reports an abandoned mutex once, to the next waiter, who then owns it. After that
    // probe has released it, the second one finds an ordinary free mutex.
    EXPECT_EQ(DWORD(WAIT_ABANDONED), driver.ProbeMutex());
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), driver.ProbeMutex());
}

TEST(FakeDriverTest, WritesFileNamesTerminatedOrRaw) {
    CFakeDriver driver;
    ASSERT_TRUE(driver.Create());
    std::wstring name;
    ASSERT_TRUE(driver.GetFileName(name));
    EXPECT_EQ(L"", name);

    // The field has 202 places. SetFileName keeps the last for the terminator, so 250 characters
    // are cut to 201; the raw write may fill all 202, and reading must then stop at the field's
    // end without a terminator.
    ASSERT_TRUE(driver.SetFileName(std::wstring(250, L'x')));
    ASSERT_TRUE(driver.GetFileName(name));
    EXPECT_EQ(std::wstring(201, L'x'), name);
    ASSERT_TRUE(driver.SetFileName(L"ab"));
    ASSERT_TRUE(driver.GetFileName(name));
    EXPECT_EQ(L"ab", name);

    const std::wstring full(202, L'y');
    ASSERT_TRUE(driver.WriteFileNameRaw(full.data(), full.size()));
    ASSERT_TRUE(driver.GetFileName(name));
    EXPECT_EQ(full, name);
    const std::wstring tooLong(203, L'z');
    EXPECT_FALSE(driver.WriteFileNameRaw(tooLong.data(), tooLong.size()));
}

TEST(FakeDriverTest, ASmallMappingRefusesTheFieldsPastItsEnd) {
    CFakeDriver driver;
    ASSERT_TRUE(driver.Create(CFakeDriver::OBJECT_ALL, 40));
    EXPECT_TRUE(driver.SetPosition(1, 2));
    EXPECT_TRUE(driver.SetTime(3));
    EXPECT_FALSE(driver.SetFileName(L"a"));
    EXPECT_FALSE(driver.SetRequestFields({9, 1, 1}));
    std::vector<BYTE> bytes;
    ASSERT_TRUE(driver.Snapshot(bytes));
    // Views are mapped in whole pages, so the snapshot must go by the 40 bytes asked for and not
    // by the size of the view.
    EXPECT_EQ(40u, bytes.size());
    EXPECT_EQ(40u, driver.RawSnapshot().size());
}

TEST(FakeDriverTest, DestroyEndsAHoldAndAServerWaitingBehindIt) {
    CFakeDriver driver;
    ASSERT_TRUE(driver.Create());
    ASSERT_TRUE(driver.SetRequestFields({9, 1, 2}));
    ASSERT_TRUE(driver.HoldMutex());
    const win::unique_handle event = OpenDriverEvent(driver);
    ::SetEvent(event.get());
    ::Sleep(20);  // time for the server to wake and wait behind the hold
    driver.Destroy();
    EXPECT_FALSE(driver.IsHoldingMutex());
    EXPECT_FALSE(driver.IsServing());
}

}  // namespace

namespace {

ULONGLONG DriverPosition(const CFakeDriver &driver) {
    DWORD low = 0, high = 0;
    driver.GetPosition(low, high);
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined. High 1 and low
    // 2 give 4294967298.
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

// Steady playback: position and time move on with the clock, the time
// always the position's at the rate; a seek of the plug-in's, or one of the
// user's in the host, moves both and playback goes on from there; stopped,
// both stand.
TEST(FakeDriverTest, SteadyPlaybackMovesPositionAndTimeTogether) {
    const DWORD rate = 1000000;  // a byte a microsecond: time = position / 1000
    CFakeDriver driver;
    ASSERT_TRUE(driver.Create());
    ASSERT_TRUE(driver.SetPosition(5000000, 0));
    ASSERT_TRUE(driver.Play(rate));
    EXPECT_TRUE(driver.IsPlaying());
    const DWORD start = ::GetTickCount();
    ::Sleep(300);
    const DWORD elapsed = ::GetTickCount() - start;
    DWORD time = 0;
    ASSERT_TRUE(driver.GetTime(time));
    ULONGLONG position = DriverPosition(driver);
    // With 300 ms elapsed, the position must lie between 5280000 and 5350000. The subtraction is
    // unsigned and would wrap below 20, which the sleep of 300 rules out.
    EXPECT_GE(position, 5000000u + (elapsed - 20) * 1000ull);
    EXPECT_LE(position, 5000000u + (elapsed + 50) * 1000ull);
    // Time and position come from two separate calls while playback runs on, hence the margin of
    // 10 ms.
    EXPECT_NEAR(static_cast<double>(position / 1000), static_cast<double>(time), 10.0);

    ASSERT_TRUE(driver.SetPosition(90000000, 0));
    ASSERT_TRUE(driver.GetTime(time));
    EXPECT_EQ(90000u, time) << "the time follows a seek at once";
    ::Sleep(100);
    EXPECT_GT(DriverPosition(driver), 90000000u) << "and playback goes on from there";
    EXPECT_LT(DriverPosition(driver), 91000000u);

    const win::unique_handle mapping(
        ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, driver.MappingName().c_str()));
    ASSERT_TRUE(mapping);
    const win::unique_handle event = OpenDriverEvent(driver);
    CFakeDriver::SeekRequest request = {CFakeDriver::ACTION_SEEK, 20000000, 0};
    ASSERT_TRUE(driver.SetRequestFields(request));
    ::SetEvent(event.get());
    ASSERT_TRUE(driver.WaitForSeeks(1, 5000));
    ULONGLONG from = 0;
    // The position before the jump: past 90000000, since playback had moved on from the seek
    // above.
    ASSERT_TRUE(driver.LastSeekFrom(from));
    EXPECT_GT(from, 90000000u) << "where it stood when the seek came";
    ::Sleep(50);
    ASSERT_TRUE(driver.GetTime(time));
    EXPECT_GE(time, 20000u);
    EXPECT_LT(time, 21000u);

    // A rate of 0 stops playback, so the two readings around the sleep must match exactly.
    ASSERT_TRUE(driver.Play(0));
    EXPECT_FALSE(driver.IsPlaying());
    position = DriverPosition(driver);
    ::Sleep(50);
    EXPECT_EQ(position, DriverPosition(driver));
}

}  // namespace
