// Which PCRs are the recording's clock, as the scan hands them over.
//
// The rule. A clock is the PCRs of a PID, or of a programme, whose playing
// time (ClockMap.h) moves: a PID with one PCR, whose PCR is stuck at one
// value, or whose every PCR jumps, is none.
//   - With programme tables: each programme the PAT names has the clock of
//     the PID that its PMT names in PCR_PID, from the start of the file.
//     Where a later PMT names another PID, the programme's clock goes on
//     with that PID's PCRs, the first pair judged by the rule of the playing
//     time (ClockMap.h) as any other: a jump where the time bases differ.
//     Where a PAT drops programmes and names new ones (a recording of
//     another service joined on), each new one goes on from the clock of the
//     dropped one whose PCRs ran the longest. The clock followed is that of
//     the programme whose PCRs run the longest through the file, from its
//     first PCR to its last, in bytes: the main service.
//   - With no programme whose PMT names a clock: the PID with the most
//     PCRs.
//   - Ties go to the clock whose first PCR came first.
// The choice is made as far as the reading goes: it stops once the clock
// that would be followed is past the latest time wanted and every programme's
// clock began within the first 100 ms of its playing time (so that whichever
// the rest of the file makes the main one, the times agree), else at the end
// of the file.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "clock/ClockMap.h"

namespace clock_detail {

class CClockChoice : public CPcrSink {
public:
    // Reading may stop once the followed clock is past latestTicks.
    explicit CClockChoice(ULONGLONG latestTicks);
    ~CClockChoice() override;

    bool Take(const CPcrSample &sample) override;
    bool ClockFound() const override { return m_Found; }
    void TakeProgrammes(const std::vector<WORD> &programmes) override;
    void TakePcrPid(WORD programme, int pcrPid) override;

    // No PCR comes after those taken.
    void Finish();
    // The map of the clock followed; null with none.
    const CClockMap *Followed() const;

private:
    struct CClock;
    struct CProgramme;
    int Leader() const;
    int NewClock(int pid);
    int PidClock(int pid);
    bool Shared(int clock, const CProgramme &self) const;
    static bool BeganWith(const CClock &a, const CClock &b);
    bool Settled(int leader) const;
    int LongestRunning(const std::vector<int> &clocks) const;

    ULONGLONG m_Latest;
    bool m_Found = false;  // some clock's playing time moves
    std::vector<std::unique_ptr<CClock>> m_Clocks;
    std::vector<int> m_PidClock;  // the clock of each PID's own PCRs, -1 for none
    std::vector<CProgramme> m_Programmes;
    std::vector<int> m_Feed;  // the clocks a PCR goes to
};

}  // namespace clock_detail
