/*
 * Loads a picture's frames from a file or from bytes and steps through them in a circle. active_
 * is the frame to draw and frameIndex_ the one the next step selects; both start at 0, so the
 * first step selects frame 0 again and only the second moves on.
 */
#include "image_ex.h"

namespace dyngif {

ImageEx ImageEx::fromFile(const std::filesystem::path& file) {
    ImageEx img;
    img.frames_ = plat::Image::loadFrames(file);
    return img;
}

ImageEx ImageEx::fromBytes(const std::vector<std::uint8_t>& bytes) {
    ImageEx img;
    if (!bytes.empty()) img.frames_ = plat::Image::loadFramesFromMemory(bytes.data(), bytes.size());
    return img;
}

const plat::Image& ImageEx::activeFrame() const {
    // Gives callers a valid reference even when there are no frames.
    static const plat::Image none;
    return ok() ? frames_[static_cast<std::size_t>(active_)].image : none;
}

void ImageEx::step() {
    if (!ok()) return;
    if (frameIndex_ >= static_cast<int>(frameCount())) frameIndex_ = 0;
    active_ = frameIndex_;
    ++frameIndex_;
    if (frameIndex_ >= static_cast<int>(frameCount())) frameIndex_ = 0;
}

unsigned ImageEx::currentDelayMs() const {
    if (!ok()) return 0;
    const int index = frameIndex_ < static_cast<int>(frameCount()) ? frameIndex_ : 0;
    // Delays are kept in hundredths of a second.
    return static_cast<unsigned>(frames_[static_cast<std::size_t>(index)].delayMs / 10) * 10;
}

}  // namespace dyngif
