#pragma once
// The spinner picture compiled into the library (made by smallui-pics-gen).

#include <cstddef>

namespace qvwait {

struct PictureBytes {
    const unsigned char* data;
    std::size_t size;
};

PictureBytes waitPicture();

}  // namespace qvwait
