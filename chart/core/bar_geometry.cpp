/*
 * Splits the pitch of a bar into body and gap, and places bar centres from that split.
 */
#include "bar_geometry.h"

#include <cmath>

void calc_BarWidth(bool add_two, float& body, int& gap, int pixels, int bars) {
    const int n = add_two ? bars + 2 : bars;
    const float unit = static_cast<float>(pixels / (static_cast<double>(n) * static_cast<double>(1.4f)));
    const float g = unit * 0.4f;
    gap = static_cast<int>(g);
    // The fraction cut from the gap goes to the body, keeping the pitch: 700 pixels for 50 bars
    // give 10 and 4, then 11 and 3.
    body = unit + (g - static_cast<float>(gap));
    if (static_cast<int>(body) % 2 == 0) {
        if (gap > 1) {
            body += 1;
            gap -= 1;
        } else if (body > 1) {
            body -= 1;
            gap += 1;
        }
    }
}

float bar_CenterX(int left, float body, int gap, int k) {
    return static_cast<float>(left + static_cast<int>(body) / 2) + static_cast<float>(k) * (body + static_cast<float>(gap));
}
