// The engine executables' use of the heap.
#pragma once

#include <malloc.h>

namespace brovenix::app {

// Blocks up to 32 MB (the largest the C library allows) come from the heap
// instead of pages mapped for each one, and up to 64 MB of freed heap stays
// with the process. A run allocates and frees blocks of a few hundred
// kilobytes to megabytes again and again (the listing's and the output
// files' work arrays, the reflection lists); mapped afresh, each new block
// faults in and clears every page it writes and each free unmaps it again,
// which with the team's threads alive interrupts every processor they run
// on. From the heap a freed block is taken again as it is: the calcite
// refinement of the process bench ran 1 to 1.5 ms faster in 20 to 22.5 ms
// (medians of 15 runs in turn; half as many unmaps). Only advice to the allocator: where it is refused the
// run is the same.
inline void Default_Heap_Use() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace brovenix::app

// In the file of an executable's main: set before the program's stores are
// made (they come to life in its static initialisation).
#define BROVENIX_DEFAULT_HEAP_USE \
  __attribute__((constructor(101))) static void brovenix_heap_use() { brovenix::app::Default_Heap_Use(); }
