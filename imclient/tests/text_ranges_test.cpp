#include <gtest/gtest.h>

#include "core/text_ranges.h"

namespace {

using Ranges = std::vector<TextRange>;

TEST(TextRanges, MergeKeepsFirstWidensSameStartDropsInner) {
    const struct {
        Ranges in, out;
    } cases[] = {
        {{}, {}},
        {{{3, 5}}, {{3, 5}}},
        {{{10, 12}, {0, 4}}, {{0, 4}, {10, 12}}},
        {{{0, 4}, {0, 8}}, {{0, 8}}},
        {{{0, 8}, {0, 4}}, {{0, 8}}},
        {{{0, 8}, {3, 12}}, {{0, 8}}},  // starts inside: dropped, not joined
        {{{0, 4}, {4, 6}}, {{0, 4}}},
        {{{0, 4}, {5, 6}, {5, 9}}, {{0, 4}, {5, 9}}},
    };
    for (const auto& c : cases) {
        Ranges out{{99, 99}};
        MergeRanges(c.in, out);
        EXPECT_EQ(c.out, out);
    }
}

TEST(TextRanges, RemoveOverlappingKeepsTheEarlierRange) {
    const struct {
        Ranges in, out;
    } cases[] = {
        {{}, {}},
        {{{5, 9}, {0, 3}}, {{0, 3}, {5, 9}}},
        {{{0, 5}, {3, 8}, {6, 9}}, {{0, 5}, {6, 9}}},
        {{{0, 5}, {5, 6}}, {{0, 5}}},
        {{{2, 4}, {2, 3}}, {{2, 3}}},
    };
    for (auto c : cases) {
        RemoveOverlappingRanges(c.in);
        EXPECT_EQ(c.out, c.in);
    }
}

}  // namespace
