#pragma once
// The windowless progress bar: left end, right end, a track and a fill
// stretched over the track. With auto-advance it steps on its own timer
// while visible; with loop it starts again after reaching the maximum.

#include <string>

#include "control_base.h"
#include "skin_images.h"

namespace ui {

class CTalvorProgressBar : public CTalvorWindowlessControl {
public:
    CTalvorProgressBar();
    ~CTalvorProgressBar() override;
    void SetVisible(bool v) override;
    void SetParentVisible(bool v) override;
    void CopyFrom(const CTalvorControlBase& source) override;
    void Paint(CTalvorPaintArgs& args) override;

    void SetPos(int value);  // clamped to [minimum, maximum]
    void SetMin(int value);
    void SetMax(int value);
    void SetStep(int value);
    void SetInterval(int ms);  // restarts the timer
    void Step();
    void OnTimer();
    // The fill width for the current position over a track of `track` px.
    int FillWidth(int track) const;

    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int position = 0;
    int interval = 1000;
    int autoAdvance = 0;
    int loop = 0;
    std::wstring caption;  // kept and copied, not painted
    Picture leftImage, rightImage, trackImage, fillImage;

private:
    void TrimStep();
    void RestartTimer();
    void StopTimer();
    void FollowVisibility();
};

}  // namespace ui
