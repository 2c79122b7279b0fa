/*
 * Shows a still or animated picture in a windowless box. A load fills both the current picture and
 * the frame list; painting draws the current picture and, with more than one frame, moves to the
 * next and sets a timer whose callback asks for another paint. So painting drives the animation,
 * and it rests while the box is not painted.
 */
#include "picture_box.h"

#include "control_timers.h"
#include "draw_helpers.h"
#include "panel.h"
#include "ui/soft_check.h"

namespace ui {

CTalvorPictureBox::CTalvorPictureBox() { typeName = L"PICTUREBOX"; }

// The timer callback holds a pointer to this control, so it must not outlive it.
CTalvorPictureBox::~CTalvorPictureBox() { ForgetControlTimers(this); }

// The picture must be set before this call, because a list of one or none is replaced by a single
// frame made from it. A delay of 40 ms becomes 100, while 99 stays.
void CTalvorPictureBox::LoadFrames(std::vector<FrameInfo> loaded) {
    frames.clear();
    currentFrame = 0;
    if (loaded.size() > 1) {
        for (auto& f : loaded) {
            // Very short delays make browsers and the original slow down too.
            if (f.delayMs <= 98) f.delayMs = 100;
        }
        frames = std::move(loaded);
    } else if (picture) {
        frames.push_back({0, *picture});
    }
}

void CTalvorPictureBox::SetImage(const plat::Image* p) {
    if (!p || p->isNull()) return;
    picture = ClonePicture(p);
    LoadFrames({});
    Invalidate(&rect, false);
}

bool CTalvorPictureBox::LoadImageFile(const std::filesystem::path& file) {
    auto loaded = plat::Image::loadFrames(file);
    if (loaded.empty() || loaded.front().image.isNull()) {
        plat::softFailure("picture box", "no picture in " + file.string());
        return false;
    }
    picture = std::make_unique<plat::Image>(loaded.front().image);
    std::vector<FrameInfo> list;
    for (auto& f : loaded) list.push_back({f.delayMs, f.image});
    LoadFrames(std::move(list));
    Invalidate(&rect, false);
    return true;
}

bool CTalvorPictureBox::GetCentredRect(plat::Rect& out) const {
    if (!picture) return false;
    // A picture of 40 by 20 in a box of 100 by 60 starts 30 to the right and 20 down. One that is
    // larger either way is refused, and Paint then cuts it to the box.
    if (picture->width() > rect.width() || picture->height() > rect.height()) return false;
    out = plat::Rect::fromSize(rect.left + (rect.width() - picture->width()) / 2,
                               rect.top + (rect.height() - picture->height()) / 2, picture->width(), picture->height());
    return true;
}

int CTalvorPictureBox::NextFrame() {
    if (frames.size() < 2) return 0;
    currentFrame = (currentFrame + 1) % frames.size();
    *picture = frames[currentFrame].image;
    return frames[currentFrame].delayMs;
}

void CTalvorPictureBox::OnFrameTimer() {
    // Works as a one-shot: the paint requested here sets the timer again with the following
    // frame's delay.
    KillControlTimer(GetHwnd(), this);
    Invalidate(&rect, true);
}

void CTalvorPictureBox::Paint(CTalvorPaintArgs& args) {
    plat::Canvas* g = args.graphics;
    PaintBoxBackground(g, rect, fill, fillColor, border, borderColor);
    if (!picture) return;
    if (!grayWhenDisabled || IsEnabled()) {
        if (stretch) {
            // Shrunk by one pixel on each side, so the border stays visible.
            const plat::Rect r = border ? rect.inflate(-1, -1) : rect;
            DrawImageStretched(g, picture.get(), r.left, r.top, r.width(), r.height());
        } else if (plat::Rect c; centre && GetCentredRect(c)) {
            DrawImageAt(g, picture.get(), c.left, c.top);
        } else if (centre) {
            // Larger than the box: its centre part, cut by the box.
            const plat::Rect src = plat::Rect::fromSize((picture->width() - rect.width()) / 2,
                                                        (picture->height() - rect.height()) / 2, rect.width(),
                                                        rect.height())
                                       .intersect(plat::Rect::fromSize(0, 0, picture->width(), picture->height()));
            // A picture of 100 by 80 in a box of 60 by 60 gives a source of 60 by 60 starting at
            // (20, 10). When only one side is larger, the intersection trims the other to the
            // picture.
            if (g && !src.isEmpty()) g->drawImage(*picture, plat::Rect::fromSize(rect.left, rect.top, src.width(), src.height()), src);
        } else {
            DrawImageAt(g, picture.get(), rect.left, rect.top);
        }
    } else {
        const int w = stretch ? rect.width() : picture->width();
        const int h = stretch ? rect.height() : picture->height();
        // Any style other than 1 or 2 leaves only the background while disabled.
        if (disabledStyle == 1)
            DrawImageGray(g, picture.get(), rect.left, rect.top, w, h);
        else if (disabledStyle == 2)
            DrawImageFaded(g, picture.get(), plat::Rect::fromSize(rect.left, rect.top, w, h), 0.35f);
    }
    if (frames.size() > 1) {
        const int delay = NextFrame();
        SetControlTimer(GetHwnd(), this, static_cast<unsigned>(delay), [this] { OnFrameTimer(); });
    }
}

void CTalvorPictureBox::CopyFrom(const CTalvorControlBase& source) {
    CTalvorWindowlessControl::CopyFrom(source);
    const auto* s = dynamic_cast<const CTalvorPictureBox*>(&source);
    if (!s) return;
    borderColor = s->borderColor;
    fillColor = s->fillColor;
    border = s->border;
    fill = s->fill;
    stretch = s->stretch;
    grayWhenDisabled = s->grayWhenDisabled;
    disabledStyle = s->disabledStyle;
    if (s->frames.size() > 1) {
        picture = ClonePicture(s->picture.get());
        LoadFrames(s->frames);
    } else {
        // SetImage ignores null, so this box keeps its picture when the source has none.
        SetImage(s->picture.get());
    }
}

}  // namespace ui
