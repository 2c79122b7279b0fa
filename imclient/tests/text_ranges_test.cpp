/*
 * Checks the range helpers behind links and mentions: merging, removing overlaps and finding
 * addresses. Range ends are inclusive, so two ranges sharing a single position overlap.
 * MergeRanges replaces its output, RemoveOverlappingRanges edits its argument, and FindUrls adds
 * to what is there.
 */
#include "core/text_ranges.h"

#include <gtest/gtest.h>

namespace {

using Ranges = std::vector<TextRange>;

TEST(TextRanges, MergeKeepsFirstWidensSameStartDropsInner) {
    // Ranges are taken by start. One starting at or before the kept end is dropped, as 4 is with
    // {0,4}, unless it has the same start and reaches further: {5,9} widens {5,6}.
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
        // Each range is compared with the last one kept: {3,8} falls to {0,5}, but {6,9} stays
        // because 6 lies past 5. With equal starts the shorter range wins, the opposite of
        // merging.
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

TEST(TextRanges, UrlsCountAtTheStartOrAfterABlankOrLineEnd) {
    const struct {
        std::wstring text;
        Ranges ranges;
    } cases[] = {
        {L"www.a.cn", {{0, 7}}},
        {L"看 http://a.cn/x 和\r\nwww.b.cn\nftp://c", {{2, 14}, {19, 26}, {28, 34}}},
        {L"看http://a.cn", {}},
        {L"x,www.a.cn", {}},
        {L"http:// x", {}},
        {L"", {}},
    };
    for (const auto& c : cases) {
        // The marker shows that FindUrls keeps earlier entries; it is taken off again before
        // comparing.
        Ranges found{{-1, -1}};
        FindUrls(c.text, found);
        found.erase(found.begin());
        EXPECT_EQ(c.ranges, found) << std::string(c.text.begin(), c.text.end());
    }
    // MatchUrl looks only at the start of the text, so what follows the address doesn't matter but
    // a leading blank does.
    EXPECT_TRUE(MatchUrl(L"https://a.cn 后"));
    EXPECT_TRUE(MatchUrl(L"mailto:x"));
    EXPECT_FALSE(MatchUrl(L" https://a.cn"));
    EXPECT_FALSE(MatchUrl(L"600000"));
}

}  // namespace
