/*
 * Turns a float into text by trying a whole number, then 1, 2 and 3 decimals, and falling back to
 * 4.
 */
#include "evaldesk/value_text.h"

#include <cmath>
#include <cstdio>

namespace evaldesk {

std::wstring valueText(float value) {
    const double v = value;
    wchar_t text[64];
    if (std::fabs(std::round(v) - v) < 0.00001) {
        std::swprintf(text, 64, L"%d", static_cast<int>(std::round(v)));
        return text;
    }
    struct Step {
        double scale, tolerance;
        const wchar_t* format;
    };
    // Tolerances apply after scaling, so each allows 0.00001 in the value itself: 0.25 fails at
    // 2.5 and matches at 25.
    static constexpr Step kSteps[] = {{10, 0.0001, L"%.1f"}, {100, 0.001, L"%.2f"}, {1000, 0.01, L"%.3f"}};
    const wchar_t* format = L"%.4f";
    for (const Step& s : kSteps) {
        if (std::fabs(std::round(v * s.scale) - v * s.scale) < s.tolerance) {
            format = s.format;
            break;
        }
    }
    // Half away from zero, as the shown digits promise.
    const int decimals = format[2] - L'0';
    // 0.03125 becomes 313 / 10000 and prints 0.0313; formatting the tie directly could give
    // 0.0312.
    const double scale = std::pow(10.0, decimals);
    std::swprintf(text, 64, format, std::round(v * scale) / scale);
    return text;
}

}  // namespace evaldesk
