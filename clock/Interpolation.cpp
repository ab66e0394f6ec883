// Positions by straight lines through the points whose time and position
// are known, for a recording whose clock cannot be read.
#include <algorithm>
#include <cmath>

#include "clock/RecordingClock.h"

namespace {

// (0, 0) and the points in order of time, one per time (the first given): a
// line needs two distinct times. A point at byte 0 past time 0 says nothing
// of the rate.
std::vector<CTimedPoint> LinePoints(const std::vector<CTimedPoint> &knownPoints) {
    std::vector<CTimedPoint> points;
    for (const CTimedPoint &point : knownPoints)
        if (point.m_Position > 0 || point.m_Time == 0) points.push_back(point);
    std::stable_sort(points.begin(), points.end(), [](const CTimedPoint &a, const CTimedPoint &b) {
        return a.m_Time < b.m_Time;
    });
    points.insert(points.begin(), CTimedPoint{0, 0});
    points.erase(std::unique(points.begin(), points.end(),
                             [](const CTimedPoint &a, const CTimedPoint &b) {
                                 return a.m_Time == b.m_Time;
                             }),
                 points.end());
    return points;
}

double Rate(const CTimedPoint &a, const CTimedPoint &b) {
    return (static_cast<double>(b.m_Position) - static_cast<double>(a.m_Position)) /
           (static_cast<double>(b.m_Time) - static_cast<double>(a.m_Time));
}

// The stretch a time lies on: the last that starts at or before it, the
// last stretch past the last point.
size_t StretchOf(const std::vector<CTimedPoint> &points, DWORD time) {
    auto after =
        std::upper_bound(points.begin() + 1, points.end() - 1, time,
                         [](DWORD value, const CTimedPoint &p) { return value < p.m_Time; });
    return static_cast<size_t>(after - points.begin()) - 1;
}

bool AtPoint(const std::vector<CTimedPoint> &points, DWORD time, ULONGLONG &position) {
    auto at = std::lower_bound(points.begin(), points.end(), time,
                               [](const CTimedPoint &p, DWORD value) { return p.m_Time < value; });
    if (at == points.end() || at->m_Time != time) return false;
    position = at->m_Position;
    return true;
}

ULONGLONG PositionAt(const std::vector<CTimedPoint> &points, DWORD time) {
    ULONGLONG known = 0;
    if (AtPoint(points, time, known)) return known;
    const size_t k = StretchOf(points, time);
    const CTimedPoint &a = points[k];
    const double position = static_cast<double>(a.m_Position) +
                            Rate(a, points[k + 1]) * (static_cast<double>(time) - a.m_Time);
    return static_cast<ULONGLONG>(std::min(std::max(std::floor(position), 0.0), 9.2e18));
}

// The first time (ms) at which the lines reach size: the recording's end
// as they tell it.
DWORD EndTime(const std::vector<CTimedPoint> &points, ULONGLONG size) {
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        const CTimedPoint &a = points[k];
        const double rate = Rate(a, points[k + 1]);
        const bool last = k + 2 == points.size();
        if (points[k + 1].m_Position < size && !last) continue;
        if (rate <= 0) continue;
        const double t = a.m_Time + (static_cast<double>(size) - a.m_Position) / rate;
        return static_cast<DWORD>(std::min(std::max(std::floor(t), 0.0), 4294967295.0));
    }
    return 0;
}

// The first stretch that a time lies on (a time at a point is that point's
// position) whose end does not lie after its start; points.size() when
// they all rise.
size_t FirstNotRising(const std::vector<CTimedPoint> &points, const std::vector<DWORD> &times) {
    size_t first = points.size();
    ULONGLONG known = 0;
    for (DWORD time : times) {
        if (AtPoint(points, time, known)) continue;
        const size_t k = StretchOf(points, time);
        if (points[k + 1].m_Position <= points[k].m_Position) first = std::min(first, k);
    }
    return first;
}

}  // namespace

bool MapTimesByInterpolation(const std::vector<DWORD> &times,
                             const std::vector<CTimedPoint> &knownPoints, ULONGLONG recordingSize,
                             std::vector<ULONGLONG> &positions, CProblem &problem) {
    const std::vector<CTimedPoint> points = LinePoints(knownPoints);
    if (points.size() < 2) {
        problem = MakeProblem(ProblemCode::kNoKnownPoints);
        return false;
    }
    const size_t falling = FirstNotRising(points, times);
    if (falling < points.size()) {
        problem = MakeProblem(ProblemCode::kKnownPointsFall);
        problem.m_Time = points[falling].m_Time;
        problem.m_EndTime = points[falling + 1].m_Time;
        return false;
    }
    std::vector<ULONGLONG> mapped;
    mapped.reserve(times.size());
    for (DWORD time : times) {
        mapped.push_back(PositionAt(points, time));
        if (recordingSize == kSizeUnknown || mapped.back() <= recordingSize) continue;
        problem = MakeProblem(ProblemCode::kBeyondEnd);
        problem.m_Time = time;
        problem.m_EndTime = EndTime(points, recordingSize);
        problem.m_Value = recordingSize;
        return false;
    }
    positions.swap(mapped);
    return true;
}
