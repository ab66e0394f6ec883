// Replaces the global allocation functions of the test program and, between
// Start and Stop, remembers every block handed out: a test can then tell
// blocks that were never freed from blocks freed twice. A second free of a
// watched block is counted and not passed on, so the heap survives it.
#pragma once

namespace heap_watch {

void Start();
void Stop();
// Blocks allocated since Start and not freed.
long LiveBlocks();
// Frees of a watched block that had been freed already.
long DoubleFrees();

}  // namespace heap_watch
