/*
 * Steps a real number and writes it to the buddy edit; value_ holds the position, not the control.
 */
#include "ui/numeric_spin.h"

#include <cwchar>

namespace spot {

bool NumericSpin::create(plat::Window& parent, int id, const plat::Rect& rect, plat::Edit& buddy) {
    buddy_ = &buddy;
    if (!spin_.create(parent, id, rect, plat::UDS_ARROWKEYS)) return false;
    spin_.setRange(-1000000, 1000000);
    spin_.setPos(0);
    return true;
}

void NumericSpin::setRange(double lower, double upper, double step) { range_ = {lower, upper, step}; }

plat::LResult NumericSpin::onDeltaPos(const plat::NotifyUpDown& n) {
    double current = value_;
    if (buddy_) {
        const std::wstring text = buddy_->text();
        wchar_t* end = nullptr;
        const double typed = std::wcstod(text.c_str(), &end);
        // The whole text must parse: "12.5" is taken, while "12x" or an empty box falls back to
        // value_.
        if (!text.empty() && end != text.c_str() && *end == L'\0') current = typed;
    }
    value_ = spinStepped(current, n.iDelta, range_);
    if (buddy_) buddy_->setText(spinText(value_, range_));
    return 1;
}

}  // namespace spot
