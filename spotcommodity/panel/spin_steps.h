#pragma once
// The numeric spins of the trading windows without their control: a real
// value in a range, stepped by a step and shown with the decimals the step
// implies (the integer part of log10(9.999 / step)).

#include <string>

namespace spot {

struct SpinRange {
    double lower = 0.001;
    double upper = 100000;
    double step = 1;
};

// `current` moved by `delta` steps and held inside the range.
double spinStepped(double current, int delta, const SpinRange& range);
// The value as the spin writes it into its edit.
std::wstring spinText(double value, const SpinRange& range);

}  // namespace spot
