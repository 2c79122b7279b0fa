// The control's view: each drawing mode on the container's canvas.
#include "dyn_gif_impl.h"
#include "ui/canvas.h"

namespace dyngif {

namespace {

// Clears the top byte, leaving just the three colour bytes.
plat::Color colourOfRef(plat::Color ref) { return ref & 0x00FFFFFF; }
plat::Color colourOfArgb(plat::Argb c) { return plat::rgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

}  // namespace

// Stores the bounds before painting: viewChange, Play and GetObjectRect use objectRect_, and the
// progress bar centres itself by drawWidth_. A mode whose picture is absent paints nothing.
void CDynGifCtl::Draw(plat::Canvas& dc, const plat::Rect& bounds) {
    drawWidth_ = bounds.width();
    drawHeight_ = bounds.height();
    objectRect_ = bounds;
    switch (mode_) {
        case kModeGif:
            if (picture_ && picture_->ok()) {
                // Stretched to the whole bounds, whereas PaintPicOnWnd keeps the proportions.
                dc.drawImage(picture_->activeFrame(), bounds);
                idleCount = 1;
            }
            break;
        case kModeBitmap:
            if (!bitmap_.isNull())
                dc.drawImage(bitmap_, plat::Rect::fromSize(bounds.left + 1, bounds.top + 1, drawWidth_ - 1, drawHeight_ - 1));
            break;
        case kModeRecipients:
            drawRecipients(dc, bounds);
            break;
        case kModeProgressBar:
            drawProgressBar(dc, bounds);
            break;
        default:
            break;
    }
}

void CDynGifCtl::drawRecipients(plat::Canvas& dc, const plat::Rect& bounds) {
    const int w = bounds.width(), h = bounds.height();
    if (w <= 0 || h <= 0) return;
    // The label is composed in its own image with coordinates from (0, 0), then placed on the
    // container's canvas in one draw.
    plat::Image label(w, h, plat::Image::Format::Argb32);
    label.fill(0, 0);
    {
        plat::Canvas ldc(label);
        const bool selected = drawSelected_ != 0;
        ldc.fillRectArgb({0, 0, w, h}, selected ? selectedCanvasArgb_ : canvasArgb_);
        // Without the null brush the outline's rectangle would be filled over the canvas colour.
        ldc.setBrush({plat::BrushStyle::Null});
        ldc.setPen(selected ? plat::Pen{plat::PenStyle::Solid, 1, 0x000000} : plat::Pen{plat::PenStyle::Solid, 2, 0xFFFFFF});
        ldc.rectangle({0, 0, w, h});  // the outline of (0, 0)-(w - 1, h - 1)
        if (recipientsFont_) {
            ldc.setFont(*recipientsFont_);
            ldc.setBkMode(plat::BkMode::Transparent);
            ldc.setTextColor(colourOfArgb(textArgb_));
            // DT_NOPREFIX is added to the caller's flags too, so an ampersand in a name shows as
            // itself.
            const unsigned flags = recipientsFormat_ ? recipientsFormat_->flags : plat::DT_LEFT | plat::DT_TOP;
            ldc.drawText(recipients_, plat::Rect{0, 0, w, h}, flags | plat::DT_NOPREFIX);
        }
    }
    dc.drawImage(label, bounds);
}

void CDynGifCtl::drawProgressBar(plat::Canvas& dc, const plat::Rect& bounds) {
    const int L = bounds.left, T = bounds.top, R = bounds.right;
    // Paired with the restore at the end, so the container's canvas gets its own font, colours,
    // pen and brush back.
    dc.save();
    dc.setFont(plat::Font{fontName_.empty() ? std::wstring(L"宋体") : fontName_, fontSize_});
    dc.setBkMode(plat::BkMode::Transparent);
    // Colours are drawn as the caller gave them (red is red).
    dc.setTextColor(colourOfRef(barTextColour_));
    const unsigned format = plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_END_ELLIPSIS | plat::DT_NOPREFIX;
    int p = 0;
    if (!bitmap_.isNull()) {
        dc.drawImage(bitmap_, L + (drawWidth_ - bitmap_.width()) / 2, T + 2);
        p = bitmap_.height();
    }
    dc.drawText(barImageText_, plat::Rect::fromSize(L + 2, T + p + 6, R - L - 4, barHeight_), format);
    const int x = L + (drawWidth_ - barWidth_) / 2;
    // Stacks picture, caption and bar. With T = 0, a picture 32 high and barHeight_ 16, the
    // caption starts at 38 and the bar at 54, right below it.
    const int y = T + p + 4 + barHeight_ + 2;
    if (showBar_) {
        // The position is a percentage, multiplied before dividing to keep precision: a width of
        // 101 at 50 fills 100 * 50 / 100 = 50 pixels. The fill starts one pixel in, so at 100 it
        // stays inside the outline.
        const int fill = (barWidth_ - 1) * position_ / 100;
        dc.fillRect(plat::Rect::fromSize(x + 1, y + 1, fill, barHeight_ - 1), colourOfRef(barColour_));
        dc.setBrush({plat::BrushStyle::Null});
        dc.setPen({plat::PenStyle::Solid, 1, 0x000000});
        dc.rectangle(plat::Rect::fromSize(x, y, barWidth_ + 1, barHeight_ + 1));
    }
    // Drawn last so the tip lies over the fill; it appears even when the bar is hidden.
    dc.drawText(tipText_, plat::Rect::fromSize(x + 1, y + 1, barWidth_ - 2, barHeight_), format);
    dc.restore();
}

}  // namespace dyngif
