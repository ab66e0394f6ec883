/*
 * Sends the replaced operator new forms through one countdown that can make a single allocation
 * throw, and otherwise takes the memory from malloc. The state is plain globals without locking,
 * so allocations on other threads count too.
 */
#include "FailingAllocator.h"

#include <cstdlib>
#include <new>

namespace {
long g_Countdown = -1;
bool g_Fired = false;

void *Allocate(std::size_t size) {
    // After FailAfter(2) two allocations succeed (2, 1, 0) and the third throws. Resetting to -1
    // makes the failure happen once.
    if (g_Countdown == 0) {
        g_Countdown = -1;
        g_Fired = true;
        throw std::bad_alloc();
    }
    if (g_Countdown > 0) --g_Countdown;
    // operator new may not return null for size 0, but malloc(0) may.
    void *p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

namespace failing_allocator {
void FailAfter(long n) {
    g_Fired = false;
    g_Countdown = n;
}
void Disarm() { g_Countdown = -1; }
bool Fired() { return g_Fired; }
}  // namespace failing_allocator

void *operator new(std::size_t size) { return Allocate(size); }
void *operator new[](std::size_t size) { return Allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
