#include "heap_warmer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace plat::sys {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kStep = std::size_t{1} << 20;

// Joined when the process ends, at the latest.
struct Warmer {
    std::thread thread;
    ~Warmer() {
        if (thread.joinable()) thread.join();
    }
};

// From the low end up, the order in which the heap hands the pages out. A
// page is made present and writable in the kernel, then read once from
// here, which maps it for every thread of the process. Reading does not
// change what the program may meanwhile have written there; a range the
// kernel refuses (not heap after all) is left alone.
void touch(char* begin, char* end) {
    for (char* at = begin; at < end; at += kStep) {
        const std::size_t length = std::min<std::size_t>(kStep, static_cast<std::size_t>(end - at));
        if (::madvise(at, length, MADV_POPULATE_WRITE) != 0) return;
        for (std::size_t offset = 0; offset < length; offset += kPage)
            (void)__atomic_load_n(at + offset, __ATOMIC_RELAXED);
    }
}

}  // namespace

void warmHeapAhead(std::size_t bytes) {
    static Warmer warmer;
    if (warmer.thread.joinable() || bytes < kPage) return;
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(bytes));
    ::mallopt(M_TOP_PAD, static_cast<int>(bytes));
    // A block larger than the heap's free top makes it grow, by `bytes`
    // beyond the block; freed, the block joins the free top, which the
    // heap keeps (up to `bytes` of it) and hands out from its low end.
    void* block = std::malloc(bytes / 2);
    if (block == nullptr) return;
    const auto low = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    const auto top = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    if (top == static_cast<std::uintptr_t>(-1)) return;
    char* begin = reinterpret_cast<char*>((low + kPage - 1) / kPage * kPage);
    char* end = reinterpret_cast<char*>(top / kPage * kPage);
    if (begin >= end) return;
    try {
        warmer.thread = std::thread(touch, begin, end);
    } catch (const std::system_error&) {
        // No thread: the pages come as the program touches them.
    }
}

}  // namespace plat::sys
