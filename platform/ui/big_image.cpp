#include "big_image.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

namespace plat::detail {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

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
    if (QImage::toPixelFormat(format).bitsPerPixel() != 32 || bytes < kHugePage) return QImage(size, format);
    // Reserved one huge page larger, so the pixels start on a huge page.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    const std::size_t length = rounded + kHugePage;
    void* start = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return QImage(size, format);
    const auto base = reinterpret_cast<std::uintptr_t>(start);
    auto* pixels = reinterpret_cast<uchar*>((base + kHugePage - 1) & ~(kHugePage - 1));
    // Without huge pages (switched off, or not offered) these are plain
    // pages, as a plain picture's are.
    ::madvise(pixels, rounded, MADV_HUGEPAGE);
    return QImage(pixels, size.width(), size.height(), line, format, &unmapPixels, new Mapping{start, length});
}

}  // namespace plat::detail
