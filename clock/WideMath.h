// Exact products of 64-bit counts (ticks times bytes), for comparisons of
// rates that doubles would round: a 32-bit build has no 128-bit integer.
#pragma once

#include <windows.h>

namespace clock_detail {

struct CWide {
    ULONGLONG m_High;
    ULONGLONG m_Low;
};

inline CWide Multiply(ULONGLONG a, ULONGLONG b) {
    const ULONGLONG a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
    const ULONGLONG low = a0 * b0, middle1 = a1 * b0, middle2 = a0 * b1, high = a1 * b1;
    const ULONGLONG carry = ((low >> 32) + (middle1 & 0xFFFFFFFF) + (middle2 & 0xFFFFFFFF)) >> 32;
    return CWide{high + (middle1 >> 32) + (middle2 >> 32) + carry, a * b};
}

inline bool AtMost(const CWide &a, const CWide &b) {
    return a.m_High < b.m_High || (a.m_High == b.m_High && a.m_Low <= b.m_Low);
}

// |a - b|.
inline CWide Distance(const CWide &a, const CWide &b) {
    const CWide &big = AtMost(a, b) ? b : a, &small = AtMost(a, b) ? a : b;
    return CWide{big.m_High - small.m_High - (big.m_Low < small.m_Low ? 1 : 0),
                 big.m_Low - small.m_Low};
}

// a * b / c, rounded down; c > 0, and the quotient fits in 64 bits.
inline ULONGLONG MultiplyDivide(ULONGLONG a, ULONGLONG b, ULONGLONG c) {
    const CWide product = Multiply(a, b);
    if (product.m_High == 0) return product.m_Low / c;
    ULONGLONG remainder = 0, quotient = 0;
    for (int bit = 127; bit >= 0; --bit) {
        const ULONGLONG next =
            bit >= 64 ? (product.m_High >> (bit - 64)) & 1 : (product.m_Low >> bit) & 1;
        const bool over = (remainder >> 63) != 0;
        remainder = (remainder << 1) | next;
        if (over || remainder >= c) {
            remainder -= c;
            if (bit < 64) quotient |= 1ULL << bit;
        }
    }
    return quotient;
}

}  // namespace clock_detail
