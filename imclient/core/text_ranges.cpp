/*
 * Finds web addresses in a chat text and tidies lists of character ranges. The form of a link is
 * decided by ui::LinkLengthAt. Both range functions sort first and then compare each range with
 * the last one kept, in a single pass.
 */
#include "core/text_ranges.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "core/split_urls.h"

void MergeRanges(const std::vector<TextRange>& input, std::vector<TextRange>& output) {
    // Cleared before the input is read, so the two arguments must be different vectors.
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
        // For example (2,5), (2,8), (4,12), (9,10) gives (2,8), (9,10): the third range starts
        // inside the kept one and does not extend it.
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
    // Pairs with the same first index are ordered by their last, so of (3,9) and (3,5) the shorter
    // (3,5) is kept.
    std::sort(ranges.begin(), ranges.end());
    std::vector<TextRange> kept;
    for (const TextRange& r : ranges)
        if (kept.empty() || r.first > kept.back().second) kept.push_back(r);
    ranges = std::move(kept);
}

void FindUrls(std::wstring_view text, std::vector<TextRange>& ranges) {
    for (std::size_t pos = 0; pos < text.size();) {
        const bool atWordStart = pos == 0 || text[pos - 1] == L'\r' || text[pos - 1] == L'\n' || text[pos - 1] == L' ';
        const std::size_t length = atWordStart ? ui::LinkLengthAt(text, pos) : 0;
        if (length == 0) {
            ++pos;
            continue;
        }
        ranges.emplace_back(static_cast<int>(pos), static_cast<int>(pos + length - 1));
        pos += length;
    }
}

bool MatchUrl(std::wstring_view text) { return ui::LinkLengthAt(text, 0) > 0; }

bool IsHttpAddress(std::wstring_view text) {
    // Just the text is lowered, so the prefixes must be given in lower case.
    auto startsWith = [text](std::wstring_view prefix) {
        if (text.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (static_cast<wchar_t>(std::towlower(text[i])) != prefix[i]) return false;
        return true;
    };
    return startsWith(L"http://") || startsWith(L"https://");
}
