#pragma once
// NumericSpin: a spin control beside an edit that steps a real number (the
// panel's price and volume, the condition editor's numbers). The arrows
// report UDN_DELTAPOS to the owner, which hands it to onDeltaPos: the edit's
// number (or the last position when the edit holds no number) moves by the
// steps and is written back, so the edit's own change notification follows.

#include "panel/spin_steps.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/spin_button.h"

namespace spot {

class NumericSpin {
public:
    bool create(plat::Window& parent, int id, const plat::Rect& rect, plat::Edit& buddy);
    void setRange(double lower, double upper, double step);
    // The position only; the edit keeps what it shows until the next step.
    void setPos(double value) { value_ = value; }
    double pos() const { return value_; }
    const SpinRange& range() const { return range_; }
    // Steps by `n.iDelta`; the answer (1) keeps the control's own integer
    // position, which this spin does not use.
    plat::LResult onDeltaPos(const plat::NotifyUpDown& n);
    plat::SpinButton& button() { return spin_; }

private:
    plat::SpinButton spin_;
    plat::Edit* buddy_ = nullptr;
    SpinRange range_;
    double value_ = 0;
};

}  // namespace spot
