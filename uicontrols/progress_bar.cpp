/*
 * Keeps a position between two limits and paints it as a fill picture drawn over a track picture,
 * between two end pictures. A timer tick runs through OnTimer to Step, which moves the position,
 * and SetPos clamps it and asks for a repaint. With autoAdvance set, visibility changes start and
 * stop that timer. The limits have to be set before the step, because the step is cut to their
 * distance.
 */
#include "progress_bar.h"

#include "control_timers.h"
#include "draw_helpers.h"

namespace ui {

CTalvorProgressBar::CTalvorProgressBar() { typeName = L"PORGRESSBAR"; }

// The timer's callback holds this object's address, so the timer has to be forgotten before the
// object goes.
CTalvorProgressBar::~CTalvorProgressBar() { ForgetControlTimers(this); }

void CTalvorProgressBar::RestartTimer() {
    StopTimer();
    // An interval of 0 or less becomes 1.
    SetControlTimer(GetHwnd(), this, static_cast<unsigned>(std::max(1, interval)), [this] { OnTimer(); });
}

void CTalvorProgressBar::StopTimer() { KillControlTimer(GetHwnd(), this); }

void CTalvorProgressBar::FollowVisibility() {
    if (!autoAdvance) return;
    if (IsVisible())
        RestartTimer();
    else
        StopTimer();
}

void CTalvorProgressBar::SetVisible(bool v) {
    CTalvorWindowlessControl::SetVisible(v);
    FollowVisibility();
}

void CTalvorProgressBar::SetParentVisible(bool v) {
    CTalvorWindowlessControl::SetParentVisible(v);
    FollowVisibility();
}

void CTalvorProgressBar::TrimStep() {
    // The step never exceeds the whole range: with limits 0 and 10 a step of 25 becomes 10.
    if (step > maximum - minimum) step = maximum - minimum;
}

void CTalvorProgressBar::SetPos(int value) {
    // std::clamp needs ordered bounds, so a maximum below the minimum gives way to the minimum:
    // limits 10 and 0 put every value at 10.
    position = std::clamp(value, minimum, std::max(minimum, maximum));
    Invalidate(&rect, false);
}

void CTalvorProgressBar::SetMin(int value) {
    minimum = value;
    TrimStep();
    Invalidate(&rect, false);
}

void CTalvorProgressBar::SetMax(int value) {
    maximum = value;
    TrimStep();
    Invalidate(&rect, false);
}

void CTalvorProgressBar::SetStep(int value) {
    step = value > 0 ? std::min(value, maximum - minimum) : 1;
}

void CTalvorProgressBar::SetInterval(int ms) {
    interval = ms;
    RestartTimer();
}

void CTalvorProgressBar::Step() {
    // The wrap is a step of its own, so the full bar shows for one interval. Limits 0 and 10 with
    // step 4 and loop set give 0, 4, 8, 10, 0.
    if (position == maximum) {
        if (loop) {
            position = minimum;
        } else {
            position = maximum;
            StopTimer();
        }
    } else {
        position = std::min(position + step, maximum);
    }
    SetPos(position);
}

void CTalvorProgressBar::OnTimer() {
    // A disabled or empty bar ignores the tick but leaves the timer running, so it goes on from
    // the same position later.
    if (IsEnabled() && rect.width() > 0 && rect.height() > 0) Step();
}

int CTalvorProgressBar::FillWidth(int track) const {
    // Equal limits would divide by zero below; such a bar shows no fill.
    if (maximum == minimum) return 0;
    // Position 25 of 0 to 100 over a track of 200 gives 50; the fraction of a pixel is dropped.
    const float ratio = static_cast<float>(static_cast<double>(position - minimum) / (maximum - minimum));
    return static_cast<int>(ratio * track);
}

void CTalvorProgressBar::Paint(CTalvorPaintArgs& args) {
    plat::Canvas* g = args.graphics;
    const int L = leftImage ? leftImage->width() : 0;
    const int R = rightImage ? rightImage->width() : 0;
    // The track gets what the end pictures leave, which is negative in a narrow bar; the checks on
    // T and F then skip both draws.
    const int T = rect.width() - L - R;
    const int F = FillWidth(T);
    const int H = rect.height();
    DrawImageAt(g, leftImage.get(), rect.left, rect.top);
    DrawImageAt(g, rightImage.get(), rect.right - R, rect.top);
    if (trackImage && T > 0 && H > 0)
        DrawImagePart(g, trackImage.get(), rect.left + L, rect.top, T, H, 0, trackImage->width(), trackImage->height());
    if (fillImage && F > 0 && H > 0)
        DrawImagePart(g, fillImage.get(), rect.left + L, rect.top, F, H, 0, fillImage->width(), fillImage->height());
}

void CTalvorProgressBar::CopyFrom(const CTalvorControlBase& source) {
    CTalvorWindowlessControl::CopyFrom(source);
    const auto* s = dynamic_cast<const CTalvorProgressBar*>(&source);
    // A source of another class hands over its base part only.
    if (!s) return;
    SetMin(s->minimum);
    SetMax(s->maximum);
    SetStep(s->step);
    position = std::clamp(s->position, minimum, std::max(minimum, maximum));
    interval = s->interval;
    autoAdvance = s->autoAdvance;
    RestartTimer();
    loop = s->loop;
    caption = s->caption;
    // A picture the source lacks leaves this bar's own one in place.
    if (s->leftImage) leftImage = ClonePicture(s->leftImage.get());
    if (s->rightImage) rightImage = ClonePicture(s->rightImage.get());
    if (s->trackImage) trackImage = ClonePicture(s->trackImage.get());
    if (s->fillImage) fillImage = ClonePicture(s->fillImage.get());
}

}  // namespace ui
