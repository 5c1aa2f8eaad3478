#include "heap_policy.h"

#include <malloc.h>

namespace zr {

namespace {

// Blocks up to this size come from the heap: a decoded picture or a large notice is reused rather
// than mapped and unmapped for each message.
constexpr int kMmapThreshold = 32 * 1024 * 1024;
// Free memory kept at the top of a heap when it grows or shrinks, so that a burst of work does not
// fault in the same pages again and again.
constexpr int kTopPad = 16 * 1024 * 1024;

} // namespace

void ApplyHeapPolicy()
{
    ::mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    ::mallopt(M_TOP_PAD, kTopPad);
}

} // namespace zr
