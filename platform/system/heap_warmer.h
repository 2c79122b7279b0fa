#pragma once
// Memory made ready ahead of a program's start. On a virtual machine the
// first touch of a page costs a program tens of microseconds (the guest's
// page fault and the host's own mapping of the page); a start that fills a
// few megabytes of heap, and window pictures of several more, pays that
// thousands of times on the thread that draws. Touched by another thread
// first, the same pages cost the drawing thread nothing.

#include <cstddef>

namespace plat::sys {

// Grows the heap by `bytes` at once and has a thread of its own touch those
// pages while the program goes on; allocations up to `bytes` (pictures the
// size of a screen) come from the heap from now on instead of fresh
// mappings of their own, so they find the pages touched. The heap keeps
// `bytes` in reserve when it shrinks. Call it first in main, once.
void warmHeapAhead(std::size_t bytes);

}  // namespace plat::sys
