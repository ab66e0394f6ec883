// The seeded random walks through the host boundary. Sizes and the seed come
// from the environment (see SoakSupport.h); a failing run names its seed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "SoakSupport.h"
#include "SoakWalk.h"

namespace {

using soak::EnvNumber;

void RunWalk(soak::WalkOptions options, const char *what) {
    soak::InstallCrashReporter();
    soak::CSoakWalk walk(options);
    const std::string replay = walk.Replay();
    printf("%s: %d steps, seed %llu (%s)\n", what, options.Steps,
           static_cast<unsigned long long>(options.Seed), replay.c_str());
    fflush(stdout);
    SCOPED_TRACE(replay);
    walk.Run();
    printf("%s: %d driver faults, %d holds past the wait\n", what, walk.FaultsDone(),
           walk.HoldsDone());
    if (!::testing::Test::HasFailure() && options.DriverFaults) {
        EXPECT_EQ(options.MutexHolds, walk.HoldsDone()) << "every hold of the mutex ran";
    }
}

TEST(SoakWalk, HostEventsDialogActionsAndDriverChanges) {
    soak::WalkOptions options = {soak::RunSeed(),
                                 static_cast<int>(EnvNumber(L"TAVREL_SOAK_STEPS", 3000)), false, 0};
    RunWalk(options, "walk");
}

// Each hold past the plug-in's wait costs 10 s a wait, so there are only a
// few; the cheap faults come often.
TEST(SoakWalk, DriverFaultsDuringTheWalk) {
    soak::WalkOptions options = {soak::RunSeed(),
                                 static_cast<int>(EnvNumber(L"TAVREL_SOAK_FAULT_STEPS", 1500)),
                                 true, static_cast<int>(EnvNumber(L"TAVREL_SOAK_HOLDS", 3))};
    RunWalk(options, "fault walk");
}

}  // namespace
