#pragma once

namespace zr {

// The process's allocator settings, set once at start before any thread is made (the client's
// main and every benchmark program, so that figures are taken under the program's own policy).
//
// glibc's default moves its thresholds as the program runs: a large block freed once raises the
// size that goes to mmap, and the heap is handed back to the system above a mark that follows it.
// A large received document then costs page faults or not depending on what was freed before it.
// Fixed thresholds, with some free memory kept at the top of each heap, make that cost the same
// every time; memory above the kept margin still goes back to the system.
void ApplyHeapPolicy();

} // namespace zr
