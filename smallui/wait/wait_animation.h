#pragma once
// The spinner shared by every wait window of the process: its frames, the
// frame the next drawing selects and the delay that paces the frames. Made
// by the first wait_open and kept for the life of the process.

#include <vector>

#include "ui/image.h"

namespace qvwait {

struct WaitAnimation {
    std::vector<plat::Image::Frame> frames;
    int width = 0;
    int height = 0;
    int frameCount = 0;
    // The frame the next drawing selects; the frame drawn is the one the
    // previous drawing selected.
    int frameIndex = 0;
    int activeFrame = 0;
    // The interval of the frame timer started last, in milliseconds.
    unsigned lastInterval = 0;
    // Drawings made so far (each shows one frame).
    int drawings = 0;

    // The process's animation, made on first call; null when the picture
    // cannot be read.
    static WaitAnimation* instance();
    // Null until the first successful instance() (for tests: no second load).
    static WaitAnimation* existing();
};

}  // namespace qvwait
