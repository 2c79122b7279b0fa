#pragma once
// The drawing helpers every skinned control paints with: pictures at their
// natural size, stretched, in strips, grey or faded; captions in the
// library's default font with the anchor bits as alignment.
//
// Each picture helper returns 0 and draws nothing for a null graphics or
// picture (and, where it stretches, a width or height of 0 or less), else 1.
// Threads: UI thread only, inside a paint.

#include <string>

#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/image.h"

namespace ui {

int DrawImageAt(plat::Canvas* graphics, const plat::Image* picture, int x, int y);
int DrawImageStretched(plat::Canvas* graphics, const plat::Image* picture, int x, int y, int width, int height);
// The source columns (sourceX, 0, sourceWidth, sourceHeight) into the
// destination, smoothly scaled; the canvas's smoothing setting is kept.
int DrawImagePart(plat::Canvas* graphics, const plat::Image* picture, int x, int y, int width, int height, int sourceX,
                  int sourceWidth, int sourceHeight);
int DrawImageGray(plat::Canvas* graphics, const plat::Image* picture, int x, int y, int width, int height);
int DrawImageFaded(plat::Canvas* graphics, const plat::Image* picture, const plat::Rect& rect, float factor);

enum class StringAlignment { Near, Center, Far };

// The text layout of a caption: alignment both ways, whole lines only,
// ellipsis at the cut.
struct StringFormat {
    StringAlignment alignment = StringAlignment::Near;
    StringAlignment lineAlignment = StringAlignment::Near;
    bool lineLimit = false;
    bool ellipsis = false;
};

// Anchor bits to alignment: 1 alone near, 4 alone far, both or neither
// centre; likewise 2 and 8 vertically.
void SetTextAlignment(StringFormat& format, int flags);

// The library's default font: the default face at 12 pixels (11.997 in
// fractional units, rounded), regular.
plat::Font DefaultFont();
// Draws text in the layout rectangle in an opaque colour (0x00BBGGRR).
void DrawString(plat::Canvas* graphics, const std::wstring& text, const plat::Font& font, const plat::Rect& layout,
                const StringFormat& format, plat::Color color);

}  // namespace ui
