#pragma once
// Character ranges (first, last; both inclusive) of stock mentions and web
// addresses found in a chat text.

#include <string_view>
#include <utility>
#include <vector>

using TextRange = std::pair<int, int>;

// Sorted by first index: the first range is kept; a range with the same
// first index widens the kept one to the larger last index; a range that
// starts inside the kept one is dropped; any other becomes the kept one.
// An empty input gives no ranges (and logs it: callers never pass one).
void MergeRanges(const std::vector<TextRange>& input, std::vector<TextRange>& output);

// Sorts the ranges and keeps each that does not overlap the last kept one.
void RemoveOverlappingRanges(std::vector<TextRange>& ranges);

// Appends the range of every web address (the link form of ui::SplitUrls)
// that starts the text or follows a CR, an LF or a blank.
void FindUrls(std::wstring_view text, std::vector<TextRange>& ranges);
// True when a web address starts the text.
bool MatchUrl(std::wstring_view text);
// True when the text starts with "http://" or "https://" (any case): the
// only addresses the client opens or navigates.
bool IsHttpAddress(std::wstring_view text);
