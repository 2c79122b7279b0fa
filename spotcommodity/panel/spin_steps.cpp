/*
 * Moves a spin's value by whole steps, rounds it to the decimals the step implies, and formats it
 * with the same decimals.
 */
#include "panel/spin_steps.h"

#include <algorithm>
#include <cmath>

#include "display/number_text.h"
#include "panel/order_entry_rules.h"

namespace spot {

double spinStepped(double current, int delta, const SpinRange& range) {
    const double step = range.step > 0 ? range.step : 1;
    const double lo = std::min(range.lower, range.upper), hi = std::max(range.lower, range.upper);
    double next = current + delta * step;
    // Steps of a binary fraction (0.01) leave dust behind; the shown decimals decide.
    const double scale = std::pow(10.0, spinDecimals(step));
    next = std::round(next * scale) / scale;
    // Clamping comes last, so a limit finer than the step survives: with the default range, 1 less
    // one step gives 0.001, not 0.
    return std::clamp(next, lo, hi);
}

std::wstring spinText(double value, const SpinRange& range) {
    return fixedText(value, spinDecimals(range.step > 0 ? range.step : 1));
}

}  // namespace spot
