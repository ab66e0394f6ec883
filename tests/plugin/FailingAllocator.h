// Replaces the global allocation functions of the test program so that a
// test can make the Nth allocation from now on fail with std::bad_alloc.
#pragma once

namespace failing_allocator {

// Allocation number n (0 = the next one) throws; later ones succeed again.
void FailAfter(long n);
void Disarm();
// True when the armed failure was raised.
bool Fired();

}  // namespace failing_allocator
