#pragma once
// ImageEx: a picture with its frames (an animated GIF or a still picture),
// the frame selected now and the frame a step selects next.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "ui/image.h"

namespace dyngif {

class ImageEx {
public:
    static ImageEx fromFile(const std::filesystem::path& file);
    static ImageEx fromBytes(const std::vector<std::uint8_t>& bytes);

    // False when the picture could not be read (drawing it draws nothing).
    bool ok() const { return !frames_.empty(); }
    bool isAnimated() const { return frameCount() > 1; }
    unsigned frameCount() const { return static_cast<unsigned>(frames_.size()); }
    int width() const { return ok() ? frames_.front().image.width() : 0; }
    int height() const { return ok() ? frames_.front().image.height() : 0; }
    const plat::Image& activeFrame() const;
    int activeIndex() const { return active_; }
    int frameIndex() const { return frameIndex_; }
    // Selects frame [frame index] and moves the index on, back to 0 after
    // the last frame.
    void step();
    // The delay of frame [frame index] in milliseconds (hundredths x 10).
    unsigned currentDelayMs() const;

private:
    std::vector<plat::Image::Frame> frames_;
    int frameIndex_ = 0;
    int active_ = 0;
};

}  // namespace dyngif
