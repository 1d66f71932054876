// platform::prepareMemory on POSIX systems: heap tuning bought for speed alone.
//
// What it buys: the pages a run makes its own. On a virtual machine each page fault costs several
// microseconds, and a rewrite faults in a few times the file's size. `make bench`
// (scripts/bench-memory: kelvane-sort built with and without it, `hyperfine -N`, medians) on a
// quiet 2-core virtual machine: printing 1,668 units 5.30 ms against 8.06 ms (115 pages made
// the process's own against 370), rewriting 100,000 units in place 118.9 ms against 332.2 ms.
//
// What it assumes of the C library, which only glibc answers for (elsewhere, and with the build
// option KELVANE_PREPARE_MEMORY off, it does nothing):
// - mallopt takes M_MMAP_THRESHOLD up to 32 MiB (which also ends its sliding threshold),
//   M_TRIM_THRESHOLD and M_TOP_PAD, the padding added to the next growth of the heap;
// - the main heap grows by sbrk, in one piece, so the block that makes it grow lies just below
//   the new break, and what is freed at its top merges back into the room above;
// - a block's header is two words before it, and the header of the block after it is written
//   within four words past its end.
// The system is asked for huge pages (MADV_HUGEPAGE) and for pages faulted in ahead
// (MADV_POPULATE_WRITE, Linux 5.14); a system that refuses either only loses the gain.

#include "platform/platform.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

#if KELVANE_PREPARE_MEMORY && defined(__GLIBC__) && defined(MADV_HUGEPAGE)                         \
        && defined(MADV_POPULATE_WRITE)
#define KELVANE_TUNES_THE_HEAP 1
#else
#define KELVANE_TUNES_THE_HEAP 0
#endif

bool preparesMemory()
{
    return KELVANE_TUNES_THE_HEAP != 0;
}

void prepareMemory(std::size_t bytes, MemoryUse use)
{
#if KELVANE_TUNES_THE_HEAP
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    constexpr std::size_t largestFromHeap = std::size_t(32) << 20; // the C library's limit
    // More than the heap holds at the start, so that the heap must grow to give it.
    constexpr std::size_t largerThanHeap = std::size_t(1) << 20;
    if (bytes < 64 * 1024)
        return; // a few page faults cost less than setting this up
    const std::size_t room = std::min<std::size_t>(bytes, INT_MAX / 2 - 2 * hugePage);
    // Blocks up to the limit come from the heap rather than mappings of their own, which the
    // system would fault in afresh each time, and the heap keeps what is freed.
    mallopt(M_MMAP_THRESHOLD, int(largestFromHeap));
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    // Grow the heap by all of it at once (a block, and the room with two huge pages more as
    // padding beyond it), so that the room fits whole from a huge page boundary past the block.
    mallopt(M_TOP_PAD, int(room + 2 * hugePage));
    void *block = std::malloc(largerThanHeap);
    mallopt(M_TOP_PAD, 128 * 1024); // the default again
    if (block == nullptr)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    char *const top = static_cast<char *>(sbrk(0));
    std::free(block);
    const auto end = reinterpret_cast<std::uintptr_t>(top);
    // The first boundary past the block: the C library writes the header of what follows the
    // block, and a 4 KiB page written inside a huge page's span keeps the span from becoming one.
    const std::uintptr_t past = begin + largerThanHeap + 4 * sizeof(std::size_t);
    const std::uintptr_t from = (past + hugePage - 1) / hugePage * hugePage;
    if (end < from || end - from < room)
        return;
    // Huge pages where the system grants them: one fault, and one mapping, per 2 MiB instead of
    // one per 4 KiB, which on a virtual machine costs several microseconds each. Memory used all
    // at once is faulted in with one call, so that pages come without a trap each where huge
    // ones do not.
    char *const start = top - (end - from);
    madvise(start, end - from, MADV_HUGEPAGE);
    if (use == MemoryUse::AllAtOnce)
        madvise(start, room, MADV_POPULATE_WRITE);
    // The first time, the part of the heap below the boundary is kept taken, never touched, so
    // that the blocks of the work start on the huge pages rather than in 4 KiB ones before
    // them: the header of a block and of the next stand just before the boundary.
    static void *head = nullptr;
    if (head == nullptr && from - begin > 4 * sizeof(std::size_t))
        head = std::malloc(from - begin - 2 * sizeof(std::size_t));
#else
    static_cast<void>(bytes);
    static_cast<void>(use);
#endif
}

} // namespace platform
