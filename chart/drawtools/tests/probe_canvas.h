#pragma once
// The pen colour the drawing tests paint with, and the black board they
// paint on and probe pixel by pixel.

#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/types.h"

inline constexpr plat::Color kRed = plat::rgb(255, 0, 0);

struct Board {
    plat::Image image{400, 200, plat::Image::Format::Rgb32};
    plat::Canvas dc{image};
    Board() { image.fill(0); }
    plat::Color at(int x, int y) const { return image.pixelColor(x, y); }
};
