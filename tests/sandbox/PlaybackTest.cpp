/*
 * Checks how CPlayback turns tick counts into a byte position in a chosen recording. The caller
 * passes the time to Play, Pause, Advance and the seeks, so the tests never wait and can pick any
 * tick, even one about to wrap. Each case starts with Choose, which leaves playback paused.
 */
#include <gtest/gtest.h>

#include "sandbox/Playback.h"

namespace {

const size_t kShort = 1;  // 30 minutes
const ULONGLONG kRate = CPlayback::BYTES_PER_SECOND;

TEST(SandboxPlayback, PositionFollowsTheTickCountOnlyWhilePlaying) {
    CPlayback playback;
    playback.Choose(kShort);
    playback.Advance(5000);
    EXPECT_EQ(0u, playback.Position()) << "paused after Choose";

    playback.Play(1000);
    playback.Advance(1250);
    // 250 ms after Play, a quarter of a second's bytes.
    EXPECT_EQ(kRate / 4, playback.Position());
    EXPECT_EQ(250u, playback.TimeMs());
    // Pause counts the time since the last Advance: 1250 to 2000 completes the full second, and
    // the later Advance adds nothing.
    playback.Pause(2000);
    playback.Advance(9000);
    EXPECT_EQ(kRate, playback.Position()) << "up to the pause, then still";

    // Across a wrap of the tick count.
    playback.Play(0xFFFFFF00u);
    // From 0xFFFFFF00 to 0x100 is 0x200 (512) ms in unsigned 32-bit arithmetic; a signed or
    // widened difference would give a wrong position.
    playback.Advance(0x100u);
    EXPECT_EQ(kRate + kRate * 0x200 / 1000, playback.Position());
}

TEST(SandboxPlayback, EndOfRecordingStopsPlaying) {
    struct Case {
        const char *name;
        void (*run)(CPlayback &);
    };
    const Case cases[] = {
        {"playing past the end",
         [](CPlayback &p) {
             p.Play(0);
             // One minute more than the recording holds, so the position has to be cut to its
             // length.
             p.Advance(31 * 60 * 1000);
         }},
        {"seek beyond the end",
         [](CPlayback &p) {
             p.Play(0);
             p.SeekToByte(~0ull, 10);
         }},
        {"seek by time beyond the end",
         [](CPlayback &p) {
             p.Play(0);
             p.SeekToTime(0xFFFFFFFFu, 10);
         }},
    };
    for (const Case &c : cases) {
        CPlayback playback;
        playback.Choose(kShort);
        c.run(playback);
        EXPECT_EQ(playback.Length(), playback.Position()) << c.name;
        EXPECT_FALSE(playback.IsPlaying()) << c.name;
        EXPECT_EQ(30u * 60 * 1000, playback.TimeMs()) << c.name;
        playback.Play(20);
        EXPECT_FALSE(playback.IsPlaying()) << c.name << ": no playing on from the end";
    }
}

TEST(SandboxPlayback, NoFileMeansNothingToPlay) {
    size_t count = 0;
    const SampleRecording *recordings = SampleRecordings(count);
    ASSERT_GE(count, 2u);
    EXPECT_STREQ(L"", recordings[0].Path);

    // Index 0 and indexes past the end both end as choice 0. Choosing kShort first shows that an
    // earlier file is given up.
    for (size_t index : {size_t(0), count, count + 5}) {
        CPlayback playback;
        playback.Choose(kShort);
        playback.Choose(index);
        EXPECT_EQ(0u, playback.Chosen()) << index;
        EXPECT_FALSE(playback.HasFile()) << index;
        playback.Play(0);
        playback.SeekToTime(1000, 0);
        EXPECT_FALSE(playback.IsPlaying()) << index;
        EXPECT_EQ(0u, playback.Position()) << index;
    }
}

TEST(SandboxPlayback, TimeAndPositionBeyondFourGiB) {
    const ULONGLONG fiveGB = 5000000000ull;
    // 5,000,000,000 bytes at 2,000,000 a second are 2,500 s; the byte count itself is already
    // beyond 32 bits.
    EXPECT_EQ(2500000u, CPlayback::TimeAt(fiveGB));
    EXPECT_EQ(fiveGB, CPlayback::PositionAt(2500000u));
    EXPECT_EQ(0xFFFFFFFFull * kRate / 1000, CPlayback::PositionAt(0xFFFFFFFFu))
        << "no 32-bit overflow on the way";
}

}  // namespace
