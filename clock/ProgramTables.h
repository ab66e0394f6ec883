// The programme tables of a transport stream, read from their packets as the
// scan passes them: the PAT (PID 0) names each programme and the PID of its
// PMT; each PMT names the PID that carries its programme's PCR.
//
// A table is taken from whole sections only: one that begins in a packet
// with payload_unit_start_indicator (after its pointer_field) and goes on in
// the next packets of its PID, whose CRC_32 holds, and whose
// current_next_indicator is set. A PAT of a new version_number, or one whose
// section differs from that section of its version (recordings joined whose
// tables have one version), replaces the programmes; a PAT of several
// sections adds each section's programmes to those of its version. A PMT counts for the programme
// named in its table_id_extension when the PAT names its PID for that programme.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

namespace clock_detail {

const int kPidCount = 8192;

class CTableSink {
public:
    virtual ~CTableSink() = default;
    // The programmes of the PAT (programme_number, not 0), in its order,
    // each time a PAT section is read.
    virtual void TakeProgrammes(const std::vector<WORD> &programmes) = 0;
    // A PMT's PCR_PID for its programme, each time one is read.
    virtual void TakePcrPid(WORD programme, int pcrPid) = 0;
};

class CProgramTables {
public:
    CProgramTables();
    ~CProgramTables();
    CProgramTables(const CProgramTables &) = delete;
    CProgramTables &operator=(const CProgramTables &) = delete;

    // The PID carries a table: its packets go to Take.
    bool IsTablePid(int pid) const { return m_Role[pid] != 0; }
    // A packet of a table PID (p at its sync byte, 188 bytes, no transport
    // error).
    void Take(const BYTE *p, int pid, CTableSink &sink);

private:
    struct CSection;
    // Adds bytes to the section being gathered, and reads it once whole;
    // returns the bytes it took.
    size_t Gather(int pid, CSection &section, const BYTE *data, size_t count, CTableSink &sink);
    void Section(int pid, const std::vector<BYTE> &section, CTableSink &sink);
    void Pat(const BYTE *s, size_t length, CTableSink &sink);
    void Pmt(int pid, const BYTE *s, size_t length, CTableSink &sink);

    std::vector<BYTE> m_Role;                           // per PID: 0 none, 1 the PAT, 2 a PMT
    std::vector<std::unique_ptr<CSection>> m_Sections;  // per PID, as they are built
    int m_PatVersion = -1;
    std::vector<std::vector<BYTE>> m_PatSections;  // of its version, by section_number
    // The PAT's programmes and each one's PMT PID.
    std::vector<WORD> m_Programmes;
    std::vector<int> m_PmtPids;
};

}  // namespace clock_detail
