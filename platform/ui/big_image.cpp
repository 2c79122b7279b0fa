#include "big_image.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <utility>

namespace plat::detail {
namespace {

constexpr std::size_t kPage = 4096;
// Below this a picture is a plain one (a few pages at most).
constexpr std::size_t kMadeFrom = std::size_t{64} << 10;

// Every page at once, in the kernel, instead of a page fault at each first
// touch, which costs more. Pages already there (heap memory used before)
// stay as they are, and so does what they hold.
// Whole pages inside the picture only: the ones at its ends may be shared
// with other memory, which is left alone. Plain pages, not huge ones: for a
// huge page the kernel may first have to gather free memory together, which
// costs a start's few window pictures more than their faults would. Kernels
// before 5.14 refuse it and the pages come at first touch.
void makeInnerPages(const uchar* bits, std::size_t bytes) {
    const auto first = (reinterpret_cast<std::uintptr_t>(bits) + kPage - 1) / kPage * kPage;
    const auto end = (reinterpret_cast<std::uintptr_t>(bits) + bytes) / kPage * kPage;
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

}  // namespace

QImage bigImage(const QSize& size, QImage::Format format) {
    QImage picture(size, format);
    const auto bytes = static_cast<std::size_t>(picture.sizeInBytes());
    if (!picture.isNull() && bytes >= kMadeFrom) makeInnerPages(std::as_const(picture).constBits(), bytes);
    return picture;
}

void makePagesOnce(const QImage& picture) {
    const auto bytes = static_cast<std::size_t>(picture.sizeInBytes());
    if (bytes < kMadeFrom) return;
    // The last pictures met, by their memory: a window system keeps one a
    // window, made again only when the window's size changes. Threads: the
    // UI thread's only.
    static std::array<std::pair<const uchar*, std::size_t>, 4> met{};
    static std::size_t next = 0;
    const uchar* bits = picture.constBits();
    if (std::find(met.begin(), met.end(), std::make_pair(bits, bytes)) != met.end()) return;
    met[next++ % met.size()] = {bits, bytes};
    makeInnerPages(bits, bytes);
}

}  // namespace plat::detail
