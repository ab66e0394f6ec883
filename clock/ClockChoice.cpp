#include "clock/ClockChoice.h"

#include <algorithm>

namespace clock_detail {

namespace {

// The PCR_PID of a programme without a PCR.
const int kNoPcrPid = 0x1FFF;

}  // namespace

struct CClockChoice::CClock {
    CClockMap m_Map;
    int m_Pid = -1;      // whose PCRs it takes now
    bool m_Own = false;  // the clock of its PID's own PCRs
    ULONGLONG m_Pcrs = 0;
    ULONGLONG m_First = 0, m_Last = 0;  // the packets of its first and last PCR

    void Add(const CPcrSample &sample) {
        if (m_Pcrs++ == 0) m_First = sample.m_Offset;
        m_Last = sample.m_Offset;
        m_Map.Add(sample);
    }
    // A clock at all: its playing time moves.
    bool Clock() const { return m_Map.Advances(); }
};

struct CClockChoice::CProgramme {
    WORD m_Number = 0;
    bool m_Named = false;  // by the PAT now
    int m_PcrPid = -1;     // whose PCRs its clock takes; -1 for none
    int m_Clock = -1;
};

CClockChoice::CClockChoice(ULONGLONG latestTicks)
    : m_Latest(latestTicks),
      m_PidClock(kPidCount, -1) {}

CClockChoice::~CClockChoice() = default;

int CClockChoice::NewClock(int pid) {
    m_Clocks.push_back(std::make_unique<CClock>());
    m_Clocks.back()->m_Pid = pid;
    return static_cast<int>(m_Clocks.size()) - 1;
}

int CClockChoice::PidClock(int pid) {
    if (m_PidClock[pid] < 0) {
        m_PidClock[pid] = NewClock(pid);
        m_Clocks.back()->m_Own = true;
    }
    return m_PidClock[pid];
}

bool CClockChoice::Take(const CPcrSample &sample) {
    m_Feed.assign(1, PidClock(sample.m_Pid));
    for (const CProgramme &programme : m_Programmes)
        if (programme.m_PcrPid == sample.m_Pid && programme.m_Clock >= 0 &&
            std::find(m_Feed.begin(), m_Feed.end(), programme.m_Clock) == m_Feed.end())
            m_Feed.push_back(programme.m_Clock);
    bool past = false;
    for (int clock : m_Feed) {
        m_Clocks[clock]->Add(sample);
        m_Found = m_Found || m_Clocks[clock]->Clock();
        past = past || m_Clocks[clock]->m_Map.LastTime() > m_Latest;
    }
    if (!past) return true;
    const int leader = Leader();
    return leader < 0 || m_Clocks[leader]->m_Map.LastTime() <= m_Latest || !Settled(leader);
}

// b's first PCR lies within a's first stretch of jitter: playing times of
// the two agree within it.
bool CClockChoice::BeganWith(const CClock &a, const CClock &b) {
    return b.m_First <= a.m_Map.Locate(static_cast<DWORD>(kJitter / kTicksPerMs));
}

// The times found on the leader hold whichever programme the rest of the file
// shows to be the main one: every programme's clock began with the leader's.
// One that begins later (the main service starting after a sub-channel)
// would count its playing time from there, so the reading goes on.
bool CClockChoice::Settled(int leader) const {
    const CClock &lead = *m_Clocks[leader];
    for (const CProgramme &programme : m_Programmes) {
        if (!programme.m_Named || programme.m_Clock < 0 || programme.m_Clock == leader) continue;
        const CClock &other = *m_Clocks[programme.m_Clock];
        if (other.m_Pcrs == 0) return false;
        if (!(other.m_First >= lead.m_First ? BeganWith(lead, other) : BeganWith(other, lead)))
            return false;
    }
    return true;
}

bool CClockChoice::Shared(int clock, const CProgramme &self) const {
    if (m_Clocks[clock]->m_Own) return true;
    for (const CProgramme &programme : m_Programmes)
        if (&programme != &self && programme.m_Clock == clock) return true;
    return false;
}

int CClockChoice::LongestRunning(const std::vector<int> &clocks) const {
    int best = -1;
    for (int clock : clocks) {
        const CClock &c = *m_Clocks[clock];
        if (!c.Clock()) continue;
        if (best >= 0) {
            const CClock &b = *m_Clocks[best];
            const ULONGLONG span = c.m_Last - c.m_First, bestSpan = b.m_Last - b.m_First;
            if (span < bestSpan || (span == bestSpan && c.m_First >= b.m_First)) continue;
        }
        best = clock;
    }
    return best;
}

void CClockChoice::TakeProgrammes(const std::vector<WORD> &programmes) {
    const bool first = m_Programmes.empty();
    std::vector<int> dropped;
    for (CProgramme &programme : m_Programmes) {
        const bool named =
            std::find(programmes.begin(), programmes.end(), programme.m_Number) != programmes.end();
        if (programme.m_Named && !named) {
            if (programme.m_Clock >= 0) dropped.push_back(programme.m_Clock);
            programme.m_PcrPid = -1;
        }
        programme.m_Named = named;
    }
    const int from = LongestRunning(dropped);
    for (WORD number : programmes) {
        auto known = std::find_if(m_Programmes.begin(), m_Programmes.end(),
                                  [number](const CProgramme &p) { return p.m_Number == number; });
        if (known != m_Programmes.end()) continue;
        CProgramme programme;
        programme.m_Number = number;
        programme.m_Named = true;
        if (!first && from >= 0) {
            m_Clocks.push_back(std::make_unique<CClock>(*m_Clocks[from]));
            m_Clocks.back()->m_Own = false;
            programme.m_Clock = static_cast<int>(m_Clocks.size()) - 1;
        }
        m_Programmes.push_back(programme);
    }
}

void CClockChoice::TakePcrPid(WORD number, int pcrPid) {
    auto found =
        std::find_if(m_Programmes.begin(), m_Programmes.end(),
                     [number](const CProgramme &p) { return p.m_Number == number && p.m_Named; });
    if (found == m_Programmes.end()) return;
    CProgramme &programme = *found;
    const int pid = pcrPid == kNoPcrPid ? -1 : pcrPid;
    if (programme.m_PcrPid == pid) return;
    programme.m_PcrPid = pid;
    if (pid < 0) return;
    if (programme.m_Clock < 0 || programme.m_Clock == m_PidClock[pid]) {
        programme.m_Clock = PidClock(pid);
        return;
    }
    // Its own clock goes on with the PCRs of another PID.
    if (Shared(programme.m_Clock, programme)) {
        m_Clocks.push_back(std::make_unique<CClock>(*m_Clocks[programme.m_Clock]));
        m_Clocks.back()->m_Own = false;
        programme.m_Clock = static_cast<int>(m_Clocks.size()) - 1;
    }
    m_Clocks[programme.m_Clock]->m_Pid = pid;
}

int CClockChoice::Leader() const {
    std::vector<int> programmes;
    for (const CProgramme &programme : m_Programmes)
        if (programme.m_Clock >= 0) programmes.push_back(programme.m_Clock);
    const int main = LongestRunning(programmes);
    if (main >= 0) return main;
    int best = -1;
    for (size_t i = 0; i < m_Clocks.size(); ++i) {
        const CClock &c = *m_Clocks[i];
        if (!c.m_Own || !c.Clock()) continue;
        if (best >= 0) {
            const CClock &b = *m_Clocks[best];
            if (c.m_Pcrs < b.m_Pcrs || (c.m_Pcrs == b.m_Pcrs && c.m_First >= b.m_First)) continue;
        }
        best = static_cast<int>(i);
    }
    return best;
}

void CClockChoice::Finish() {
    for (auto &clock : m_Clocks) clock->m_Map.Finish();
}

const CClockMap *CClockChoice::Followed() const {
    const int leader = Leader();
    return leader < 0 ? nullptr : &m_Clocks[leader]->m_Map;
}

}  // namespace clock_detail
