#include "big_image.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

namespace plat::detail {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From half a huge page up a picture takes whole huge pages: a 1267x384
// board is 1.9 MB, one huge page instead of 475 page faults.
constexpr std::size_t kHugeFrom = kHugePage / 2;
// Below this a picture is a plain one (a few pages at most).
constexpr std::size_t kMappedFrom = std::size_t{64} << 10;

struct Mapping {
    void* start;
    std::size_t length;
};

void unmapPixels(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
    ::munmap(mapping->start, mapping->length);
    delete mapping;
}

}  // namespace

QImage bigImage(const QSize& size, QImage::Format format) {
    const qsizetype line = static_cast<qsizetype>(size.width()) * 4;  // the 32-bit formats only
    const std::size_t bytes = static_cast<std::size_t>(line) * static_cast<std::size_t>(size.height());
    if (QImage::toPixelFormat(format).bitsPerPixel() != 32 || bytes < kMappedFrom) return QImage(size, format);
    const bool huge = bytes >= kHugeFrom;
    // Huge pages: reserved one huge page larger, so the pixels start on one.
    const std::size_t page = huge ? kHugePage : std::size_t{4096};
    const std::size_t rounded = (bytes + page - 1) / page * page;
    const std::size_t length = huge ? rounded + kHugePage : rounded;
    void* start = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return QImage(size, format);
    const auto base = reinterpret_cast<std::uintptr_t>(start);
    auto* pixels = huge ? reinterpret_cast<uchar*>((base + kHugePage - 1) & ~(kHugePage - 1)) : static_cast<uchar*>(start);
    // Without huge pages (switched off, or not offered) these are plain
    // pages, as a plain picture's are.
    if (huge) ::madvise(pixels, rounded, MADV_HUGEPAGE);
    // Every page at once, in the kernel, instead of a page fault at each
    // first touch (on a virtual machine the faults cost about twice as
    // much). Kernels before 5.14 refuse it and the pages come at first touch.
    ::madvise(pixels, rounded, MADV_POPULATE_WRITE);
    return QImage(pixels, size.width(), size.height(), line, format, &unmapPixels, new Mapping{start, length});
}

}  // namespace plat::detail
