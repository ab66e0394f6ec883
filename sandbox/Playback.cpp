#include "sandbox/Playback.h"

#include <winioctl.h>

namespace {

// One name in Japanese, and one recording long enough that its positions
// pass 4 GiB and need the high half.
const SampleRecording kRecordings[] = {
    {L"", 0, false},
    {L"D:\\Recordings\\news_20240401_1900.ts", 30 * 60, false},
    {L"D:\\Recordings\\ドラマ 第1話「始まりの朝」.ts", 54 * 60, false},
    {L"D:\\Recordings\\movie_night.m2ts", 130 * 60, false},
    // Short, since it is written out: the one with a chapter list beside it.
    {L"anime_20240402_2330.ts", 40, true},
};

// A file of length bytes at path that takes no room: zeros, sparse where the
// file system allows it.
void MakeStandIn(const std::wstring &folder, const std::wstring &path, ULONGLONG length) {
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size = {};
    if (::GetFileSizeEx(file, &size) && static_cast<ULONGLONG>(size.QuadPart) != length) {
        DWORD returned = 0;
        ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER end = {};
        end.QuadPart = static_cast<LONGLONG>(length);
        if (::SetFilePointerEx(file, end, nullptr, FILE_BEGIN)) ::SetEndOfFile(file);
    }
    ::CloseHandle(file);
}

}  // namespace

const SampleRecording *SampleRecordings(size_t &count) {
    count = sizeof(kRecordings) / sizeof(kRecordings[0]);
    return kRecordings;
}

CPlayback::CPlayback() : m_Index(0), m_Length(0), m_Position(0), m_fPlaying(false), m_LastTick(0) {}

void CPlayback::Choose(size_t index) {
    size_t count = 0;
    const SampleRecording *recordings = SampleRecordings(count);
    if (index >= count) index = 0;
    m_Index = index;
    m_FileName = recordings[index].Path;
    m_Length = static_cast<ULONGLONG>(recordings[index].DurationSeconds) * BYTES_PER_SECOND;
    if (!m_Folder.empty() && !m_FileName.empty()) {
        m_FileName = m_Folder + L"\\" + m_FileName.substr(m_FileName.find_last_of(L'\\') + 1);
        // Zeros there would keep the driver from writing its stream.
        if (!recordings[index].RealStream) MakeStandIn(m_Folder, m_FileName, m_Length);
    }
    m_Position = 0;
    m_fPlaying = false;
}

void CPlayback::Play(DWORD now) {
    if (!HasFile() || m_Position >= m_Length) return;
    m_fPlaying = true;
    m_LastTick = now;
}

void CPlayback::Pause(DWORD now) {
    Advance(now);
    m_fPlaying = false;
}

void CPlayback::Advance(DWORD now) {
    if (!m_fPlaying) return;
    // Unsigned difference: right across a wrap of the tick count.
    const DWORD elapsed = now - m_LastTick;
    m_LastTick = now;
    m_Position += static_cast<ULONGLONG>(elapsed) * BYTES_PER_SECOND / 1000;
    if (m_Position >= m_Length) {
        m_Position = m_Length;
        m_fPlaying = false;
    }
}

void CPlayback::SeekToByte(ULONGLONG position, DWORD now) {
    m_Position = position < m_Length ? position : m_Length;
    m_LastTick = now;
    if (m_Position >= m_Length) m_fPlaying = false;
}

void CPlayback::SeekToTime(DWORD timeMs, DWORD now) { SeekToByte(PositionAt(timeMs), now); }

DWORD CPlayback::TimeAt(ULONGLONG position) {
    return static_cast<DWORD>(position * 1000 / BYTES_PER_SECOND);
}

ULONGLONG CPlayback::PositionAt(DWORD timeMs) {
    return static_cast<ULONGLONG>(timeMs) * BYTES_PER_SECOND / 1000;
}
