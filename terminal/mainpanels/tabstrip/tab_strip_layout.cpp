/*
 * Computes the strip's geometry from plain numbers, without touching a window or keeping state
 * between calls.
 */
#include "tabstrip/tab_strip_layout.h"

#include <algorithm>

namespace ui {

TabCategoryRowLayout LayoutTabCategoryRow(const std::vector<int>& measuredWidths, int stripWidth) {
    TabCategoryRowLayout out;
    if (measuredWidths.empty()) return out;
    const int n = static_cast<int>(measuredWidths.size());
    const int room = stripWidth - kTabLogoWidth - kTabNavWidth;
    // The early return keeps n above 0. A 1200-pixel strip with three categories has room 814 and
    // cap 804 / 3 = 268; a negative cap ends as width 0 below.
    const int cap = (room - 10) / n;
    int sum = 0;
    for (int w : measuredWidths) sum += w;
    out.rowWidth = std::max(0, std::min(sum, room));
    out.navigationLeft = kTabRowLeft + out.rowWidth + 20;
    out.widths.reserve(measuredWidths.size());
    for (int w : measuredWidths) out.widths.push_back(std::max(0, std::min(w, cap)));
    return out;
}

TabItemFit FitTabItems(const std::vector<int>& widths, const std::vector<bool>& shown, int room) {
    TabItemFit fit;
    const int count = static_cast<int>(widths.size());
    fit.firstHidden = count;
    for (int i = 0; i < count; ++i) {
        if (shown[i]) fit.total += widths[i] + kTabItemGap;
    }
    // The overflow button's 36 pixels count only once the items alone do not fit.
    if (fit.total <= room) return fit;
    fit.overflow = true;
    int i = count;
    while (i > 0 && fit.total + kTabOverflowWidth > room) {
        --i;
        if (shown[i]) fit.total -= widths[i];
    }
    fit.firstHidden = i;
    return fit;
}

}  // namespace ui
