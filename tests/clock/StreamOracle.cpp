/*
 * Loads the prepared streams and their PCR tables from the folder beside the test program, and
 * finds rows by offset. Both searches are binary, so rows must be in ascending offset order.
 */
#include "StreamOracle.h"

#include <algorithm>
#include <sstream>

#include "support/TestFiles.h"

namespace clock_test {

std::wstring StreamsFolder() { return testing_support::ProgramFolder() + L"clock-streams\\"; }

std::vector<CPcrRow> LoadPcrTable(const std::wstring &stream) {
    std::string text;
    std::vector<CPcrRow> rows;
    if (!testing_support::ReadBytes(StreamsFolder() + stream + L".pcr", text)) return rows;
    std::istringstream lines(text);
    // Each pair is an offset, then ticks. Reading stops at the first pair that does not parse, and
    // a lone last number adds no row.
    CPcrRow row;
    while (lines >> row.m_Offset >> row.m_Ticks) rows.push_back(row);
    return rows;
}

std::vector<BYTE> LoadStream(const std::wstring &stream) {
    std::string text;
    testing_support::ReadBytes(StreamsFolder() + stream, text);
    return std::vector<BYTE>(text.begin(), text.end());
}

ULONGLONG FileSize(const std::wstring &path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Returns rows.size() when no row starts exactly at offset.
size_t RowAt(const std::vector<CPcrRow> &rows, ULONGLONG offset) {
    auto at =
        std::lower_bound(rows.begin(), rows.end(), offset,
                         [](const CPcrRow &row, ULONGLONG value) { return row.m_Offset < value; });
    if (at == rows.end() || at->m_Offset != offset) return rows.size();
    return static_cast<size_t>(at - rows.begin());
}

size_t RowAtOrBefore(const std::vector<CPcrRow> &rows, ULONGLONG offset) {
    auto after =
        std::upper_bound(rows.begin(), rows.end(), offset,
                         [](ULONGLONG value, const CPcrRow &row) { return value < row.m_Offset; });
    // An offset before the first row gives 0, as do empty rows, so callers check for empty first.
    return after == rows.begin() ? 0 : static_cast<size_t>(after - rows.begin()) - 1;
}

// step must not be 0. With end 100 and step 40 the times 0, 40, 80, 100 come out as 100, 0, 40,
// 80. When step divides end, end is in the list twice.
std::vector<DWORD> ScatteredTimes(DWORD end, DWORD step) {
    std::vector<DWORD> times;
    for (DWORD t = 0; t <= end; t += step) times.push_back(t);
    times.push_back(end);
    // Every third from the back first, then the rest: neither sorted nor
    // reversed.
    std::vector<DWORD> scattered;
    for (size_t i = times.size(); i-- > 0;)
        if (i % 3 == 0) scattered.push_back(times[i]);
    for (size_t i = 0; i < times.size(); ++i)
        if (i % 3 != 0) scattered.push_back(times[i]);
    return scattered;
}

}  // namespace clock_test
