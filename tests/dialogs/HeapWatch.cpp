/*
 * Routes global new and delete through malloc and free and, while g_Watching is set, records
 * addresses in a fixed table. An allocation marks its address LIVE, and the matching free marks it
 * FREED before releasing it. Start empties the table and zeroes the count; Stop leaves both alone,
 * so the results can still be read afterwards. Blocks from before Start have no entry and are
 * freed as usual.
 */
#include "HeapWatch.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// FREED slots stay occupied, because emptying one would cut a probe run short and hide addresses
// stored beyond it.
enum State : unsigned char { EMPTY, LIVE, FREED };

struct Slot {
    void *p;
    State state;
};

// Open addressing without allocation of its own; far more slots than any
// watched stretch of a test allocates.
const size_t kSlots = 1 << 16;
Slot g_Slots[kSlots];
bool g_Watching = false;

// Probes linearly with wrap-around; the mask needs kSlots to be a power of two. A full table gives
// null, and the block then goes unrecorded.
Slot *Find(void *p, bool insert) {
    size_t i = (reinterpret_cast<uintptr_t>(p) >> 3) & (kSlots - 1);
    for (size_t n = 0; n < kSlots; ++n, i = (i + 1) & (kSlots - 1)) {
        if (g_Slots[i].state == EMPTY) return insert ? &g_Slots[i] : nullptr;
        if (g_Slots[i].p == p) return &g_Slots[i];
    }
    return nullptr;
}

long g_DoubleFrees = 0;

void *Allocate(std::size_t size) {
    void *p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    if (g_Watching) {
        if (Slot *slot = Find(p, true)) {
            // malloc may reuse an address marked FREED; setting it LIVE makes its next free count
            // as a first one.
            slot->p = p;
            slot->state = LIVE;
        }
    }
    return p;
}

void Free(void *p) {
    if (p == nullptr) return;
    if (g_Watching) {
        if (Slot *slot = Find(p, false)) {
            if (slot->state == FREED) {
                ++g_DoubleFrees;
                return;
            }
            slot->state = FREED;
        }
    }
    std::free(p);
}

void *AllocateNoThrow(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

namespace heap_watch {

void Start() {
    // Old addresses may stay, since Find tests for EMPTY before it compares p.
    for (Slot &slot : g_Slots) slot.state = EMPTY;
    g_DoubleFrees = 0;
    g_Watching = true;
}

void Stop() { g_Watching = false; }

long LiveBlocks() {
    long live = 0;
    for (const Slot &slot : g_Slots)
        if (slot.state == LIVE) ++live;
    return live;
}

long DoubleFrees() { return g_DoubleFrees; }

}  // namespace heap_watch

void *operator new(std::size_t size) { return Allocate(size); }
void *operator new[](std::size_t size) { return Allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    return AllocateNoThrow(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    return AllocateNoThrow(size);
}
void operator delete(void *p) noexcept { Free(p); }
void operator delete[](void *p) noexcept { Free(p); }
void operator delete(void *p, std::size_t) noexcept { Free(p); }
void operator delete[](void *p, std::size_t) noexcept { Free(p); }
