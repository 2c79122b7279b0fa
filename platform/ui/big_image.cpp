#include "big_image.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

namespace plat::detail {
namespace {

constexpr std::size_t kPage = 4096;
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

void makePages(void* start, std::size_t length) { ::madvise(start, length, MADV_POPULATE_WRITE); }

}  // namespace

QImage bigImage(const QSize& size, QImage::Format format) {
    const qsizetype line = static_cast<qsizetype>(size.width()) * 4;  // the 32-bit formats only
    const std::size_t bytes = static_cast<std::size_t>(line) * static_cast<std::size_t>(size.height());
    if (QImage::toPixelFormat(format).bitsPerPixel() != 32 || bytes < kMappedFrom) return QImage(size, format);
    const std::size_t length = (bytes + kPage - 1) / kPage * kPage;
    void* start = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return QImage(size, format);
    // Every page at once, in the kernel, instead of a page fault at each
    // first touch (on a virtual machine the faults cost about twice as
    // much). Kernels before 5.14 refuse it and the pages come at first touch.
    // Plain pages, not huge ones: making huge pages for a start's dozen
    // window pictures took 10-43 ms here against 2-5 ms for plain pages.
    makePages(start, length);
    auto* pixels = static_cast<uchar*>(start);
    return QImage(pixels, size.width(), size.height(), line, format, &unmapPixels, new Mapping{start, length});
}

void makePagesOnce(const QImage& picture) {
    const auto bytes = static_cast<std::size_t>(picture.sizeInBytes());
    if (bytes < kMappedFrom) return;
    // The last pictures met, by their memory: a window system keeps one a
    // window, made again only when the window's size changes. Threads: the
    // UI thread's only.
    static std::array<std::pair<const uchar*, std::size_t>, 4> met{};
    static std::size_t next = 0;
    const uchar* bits = picture.constBits();
    if (std::find(met.begin(), met.end(), std::make_pair(bits, bytes)) != met.end()) return;
    met[next++ % met.size()] = {bits, bytes};
    // Whole pages inside the picture only: the ones at its ends may be
    // shared with other memory, which is left alone.
    const auto first = (reinterpret_cast<std::uintptr_t>(bits) + kPage - 1) / kPage * kPage;
    const auto end = (reinterpret_cast<std::uintptr_t>(bits) + bytes) / kPage * kPage;
    if (end > first) makePages(reinterpret_cast<void*>(first), end - first);
}

}  // namespace plat::detail
