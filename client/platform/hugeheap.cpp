#include "hugeheap.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace hugeheap {

void reserve(unsigned long reserve, unsigned long largest)
{
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HugePage = std::uintptr_t(2) << 20;
    // Large blocks from the heap, and the heap grown in one step that is not given back.
    mallopt(M_MMAP_THRESHOLD, int(largest));
    mallopt(M_TRIM_THRESHOLD, int(2 * reserve));
    mallopt(M_TOP_PAD, int(reserve));
    auto *const before = static_cast<char *>(sbrk(0));
    // Volatile: a block that is only freed would be optimised away with its growth.
    void *volatile grow = std::malloc(256 << 10);
    auto *const after = static_cast<char *>(sbrk(0));
    const auto top = reinterpret_cast<std::uintptr_t>(grow);
    // Growing wrote the heap's new end mark just past the block, in a small page of its
    // own: the huge page around it can no longer be one.
    const std::uintptr_t touched = top + malloc_usable_size(grow) + 2 * sizeof(std::size_t);
    std::free(grow);
    mallopt(M_TOP_PAD, 128 << 10);
    if (before == reinterpret_cast<char *>(-1) || after <= before)
        return;
    // Only whole huge pages inside the new part can be huge; the part below the first
    // one is set aside, so that what comes next starts on a huge page.
    const std::uintptr_t start = (touched + HugePage) & ~(HugePage - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(after) & ~(HugePage - 1);
    if (end <= start)
        return;
    madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
    // glibc's blocks carry a size word before them and their chunks are 16-byte
    // multiples: a block of this size ends its chunk right at the first huge page.
    const std::uintptr_t below = start - top;
    [[maybe_unused]] static void *volatile setAside = nullptr;
    if (below >= 64)
        setAside = std::malloc(below + sizeof(std::size_t));
#else
    (void)reserve;
    (void)largest;
#endif
}

} // namespace hugeheap
