#pragma once
// The notifier's pictures compiled into the program (made by
// smallui-pics-gen): the frame (254 x 176) and the close button (50 x 22,
// normal and pressed side by side).

#include <cstddef>

#include "ui/image.h"

namespace qvpop {

struct PictureBytes {
    const unsigned char* data;
    std::size_t size;
};
PictureBytes popBackgroundBytes();
PictureBytes popCloseButtonBytes();

inline plat::Image loadPopBackground() {
    const PictureBytes b = popBackgroundBytes();
    return plat::Image::loadFromMemory(b.data, b.size);
}
inline plat::Image loadPopCloseButton() {
    const PictureBytes b = popCloseButtonBytes();
    return plat::Image::loadFromMemory(b.data, b.size);
}

}  // namespace qvpop
