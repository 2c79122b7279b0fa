#pragma once
// The process's frame clock: hidden timer windows, one per clock id (the
// frame delay / 50 ms), each with the controls that joined it. A tick
// counts down the idle count of each of its controls; it changes nothing
// else (pictures step on Play).

#include <cstdint>
#include <memory>
#include <vector>

namespace dyngif {

class CDynGifCtl;

class FrameClock {
public:
    static FrameClock& instance();

    // Joins the control to the bucket of `intervalMs` / 50; the bucket's
    // window ticks at the interval of the control that made it. Returns the
    // clock id.
    std::uint32_t join(CDynGifCtl* control, unsigned intervalMs);
    // Leaves the bucket of the control's clock id; the last one out takes
    // the window down.
    void leave(CDynGifCtl* control);

    // For tests and the tick.
    struct Bucket;
    std::size_t bucketCount() const { return buckets_.size(); }
    // The bucket with that clock id, or null.
    const Bucket* bucket(std::uint32_t clockId) const;
    std::size_t membersOf(std::uint32_t clockId) const;
    unsigned intervalOf(std::uint32_t clockId) const;
    std::uint64_t windowOf(std::uint32_t clockId) const;  // plat::Handle
    void tick(Bucket& b);

    ~FrameClock();

private:
    std::vector<std::unique_ptr<Bucket>> buckets_;
    bool busy_ = false;
};

}  // namespace dyngif
