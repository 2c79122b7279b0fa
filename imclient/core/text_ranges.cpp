#include "core/text_ranges.h"

#include <algorithm>
#include <cstdio>

void MergeRanges(const std::vector<TextRange>& input, std::vector<TextRange>& output) {
    output.clear();
    if (input.empty()) {
        std::fprintf(stderr, "assertion failed: vectInput.size() != 0\n");
        return;
    }
    std::vector<TextRange> sorted = input;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TextRange& a, const TextRange& b) { return a.first < b.first; });
    output.push_back(sorted.front());
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        TextRange& kept = output.back();
        const TextRange& next = sorted[i];
        if (next.first == kept.first)
            kept.second = std::max(kept.second, next.second);
        else if (next.first <= kept.second)
            continue;
        else
            output.push_back(next);
    }
}

void RemoveOverlappingRanges(std::vector<TextRange>& ranges) {
    std::sort(ranges.begin(), ranges.end());
    std::vector<TextRange> kept;
    for (const TextRange& r : ranges)
        if (kept.empty() || r.first > kept.back().second) kept.push_back(r);
    ranges = std::move(kept);
}
