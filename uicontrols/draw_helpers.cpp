/*
 * Draws skin pictures and aligned text on a canvas. The picture functions return 1 after drawing
 * and 0 when the canvas or image is missing or null, so callers can pass an unloaded picture. Text
 * alignment flags are first turned into a format, which the text function then uses to pick
 * single-line or wrapped drawing.
 */
#include "draw_helpers.h"

#include "skin_images.h"

namespace ui {
namespace {

bool usable(const plat::Canvas* g, const plat::Image* p) { return g && p && !p->isNull(); }

plat::Rect whole(const plat::Image* p) { return plat::Rect::fromSize(0, 0, p->width(), p->height()); }

}  // namespace

int DrawImageAt(plat::Canvas* g, const plat::Image* p, int x, int y) {
    if (!usable(g, p)) return 0;
    g->drawImage(*p, x, y);
    return 1;
}

int DrawImageStretched(plat::Canvas* g, const plat::Image* p, int x, int y, int width, int height) {
    if (!usable(g, p) || width <= 0 || height <= 0) return 0;
    return DrawImagePart(g, p, x, y, width, height, 0, p->width(), p->height());
}

// Takes the source from row 0, so only the horizontal offset selects a part: with sourceX 40 and
// sourceWidth 20, columns 40 to 59 are scaled into the target.
int DrawImagePart(plat::Canvas* g, const plat::Image* p, int x, int y, int width, int height, int sourceX,
                  int sourceWidth, int sourceHeight) {
    if (!usable(g, p) || width <= 0 || height <= 0) return 0;
    g->save();
    g->setAntialias(true);  // smooth scaling for this picture only
    g->drawImage(*p, plat::Rect::fromSize(x, y, width, height), plat::Rect::fromSize(sourceX, 0, sourceWidth, sourceHeight));
    g->restore();
    return 1;
}

int DrawImageGray(plat::Canvas* g, const plat::Image* p, int x, int y, int width, int height) {
    if (!usable(g, p)) return 0;
    // Rows are input channels and columns are outputs, so red, green and blue all receive the same
    // weighted sum: pure red 255 becomes about 76 in each. Alpha passes through unchanged.
    static const float m[5][5] = {{0.299f, 0.299f, 0.299f, 0, 0},
                                  {0.587f, 0.587f, 0.587f, 0, 0},
                                  {0.114f, 0.114f, 0.114f, 0, 0},
                                  {0, 0, 0, 1, 0},
                                  {0, 0, 0, 0, 1}};
    g->drawImageColorMatrix(*p, plat::Rect::fromSize(x, y, width, height), whole(p), m);
    return 1;
}

int DrawImageFaded(plat::Canvas* g, const plat::Image* p, const plat::Rect& rect, float factor) {
    if (!usable(g, p)) return 0;
    // Only alpha is scaled: factor 0.5 turns alpha 200 into 100 and leaves the colours alone.
    const float m[5][5] = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, factor, 0}, {0, 0, 0, 0, 1}};
    g->drawImageColorMatrix(*p, rect, whole(p), m);
    return 1;
}

void SetTextAlignment(StringFormat& format, int flags) {
    // Both sides set or neither set means centred. Flags 9 (left and bottom) give Near and Far;
    // flags 5 (left and right) give Center horizontally, and Center vertically as no vertical bit
    // is set.
    auto pick = [](bool nearSide, bool farSide) {
        if (nearSide == farSide) return StringAlignment::Center;
        return nearSide ? StringAlignment::Near : StringAlignment::Far;
    };
    format.alignment = pick(flags & 1, flags & 4);
    format.lineAlignment = pick(flags & 2, flags & 8);
}

plat::Font DefaultFont() { return plat::Font{GetDefaultFontName(), 12, plat::FW_NORMAL}; }

void DrawString(plat::Canvas* g, const std::wstring& text, const plat::Font& font, const plat::Rect& layout,
                const StringFormat& format, plat::Color color) {
    if (!g || text.empty() || layout.isEmpty()) return;
    unsigned flags = plat::DT_NOPREFIX;
    if (format.alignment == StringAlignment::Center) flags |= plat::DT_CENTER;
    if (format.alignment == StringAlignment::Far) flags |= plat::DT_RIGHT;
    if (format.ellipsis) flags |= plat::DT_END_ELLIPSIS;
    g->save();
    g->setFont(font);
    g->setTextColor(color);
    g->setBkMode(plat::BkMode::Transparent);
    g->setAntialias(true);
    const int lineHeight = plat::fontMetrics(font).height;
    // Text too wide for the layout still stays on one line when two lines would not fit: at line
    // height 16, a layout 30 high never wraps it. An explicit line break always takes the other
    // branch.
    const bool oneLine = text.find(L'\n') == std::wstring::npos &&
                         (plat::textExtent(font, text).cx <= layout.width() || layout.height() < 2 * lineHeight);
    if (oneLine) {
        flags |= plat::DT_SINGLELINE;
        if (format.lineAlignment == StringAlignment::Center) flags |= plat::DT_VCENTER;
        if (format.lineAlignment == StringAlignment::Far) flags |= plat::DT_BOTTOM;
        g->drawText(text, layout, flags);
    } else {
        // Wrapped text: measure, then place the block by the line alignment.
        flags |= plat::DT_WORDBREAK;
        if (format.lineLimit) flags |= plat::DT_LINELIMIT;
        // Measuring changes the rectangle it is given, so it works on a copy. Vertical alignment
        // is done by hand because DT_VCENTER and DT_BOTTOM apply only to single-line text.
        plat::Rect measure = layout;
        g->drawText(text, measure, flags | plat::DT_CALCRECT);
        // Capping at the layout height keeps the offset from going negative, so overlong text
        // starts at the top. With height 60 and 32 used, centring moves the top down by 14.
        const int used = std::min(measure.height(), layout.height());
        plat::Rect r = layout;
        if (format.lineAlignment == StringAlignment::Center) r.top += (layout.height() - used) / 2;
        if (format.lineAlignment == StringAlignment::Far) r.top = layout.bottom - used;
        // One spare line is allowed below the measured block, but never past the layout's bottom.
        r.bottom = std::min(layout.bottom, r.top + used + lineHeight);
        g->drawText(text, r, flags);
    }
    g->restore();
}

}  // namespace ui
