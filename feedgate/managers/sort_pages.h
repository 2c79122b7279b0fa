#pragma once
// Records of the server-sorted pages and full sorts that CQuoteDataMgr keeps
// (the operations themselves are members of CQuoteDataMgr, in
// sort_pages.cpp).

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "feedgate/api/quote_records.h"
#include "feedgate/wire/wire_records.h"

// The request key of a sorted page: block id (plain, not the wire form),
// column, direction bit, start position, rows (negative: the page that ends
// at the start position), commodity to locate (0 none) and a time that takes
// no part in the ordering.
using SortPageKey = feedgate::wire::QsReq;

// Block, column, direction, commodity, start position, sign of rows. The
// magnitude of rows is not part of the key: requests differing only in it
// share a page.
struct SortPageKeyLess {
    bool operator()(const SortPageKey& a, const SortPageKey& b) const;
};

SortPageKey MakeSortPageKey(std::uint32_t block, std::int32_t column, std::uint32_t direction, std::uint32_t start,
                            std::int32_t rows, std::uint32_t commodity);

struct SortPage {
    std::uint64_t last_access = 0;
    std::uint64_t answer_time = 0;
    // {commodity id, 0-based place in the server's sorted list}
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
};

struct FullSortEntry {
    std::uint64_t last_access = 0;
    std::uint64_t answer_time = 0;
    std::shared_ptr<std::vector<stFullSort_T>> records = std::make_shared<std::vector<stFullSort_T>>();
    // For each record, its ranking (0-5) and its place within that ranking.
    // Each answer group is one ranking; a block with fewer members than the
    // rows of a ranking gets short groups, so places are not index / 8.
    std::vector<std::pair<int, int>> places;
};

// Rows per ranking of a full sort.
inline constexpr int kFullSortRows = 8;
// The six rankings of a full sort: (column, direction 0 descending / 1 ascending).
inline constexpr std::array<std::pair<std::int32_t, std::uint32_t>, 6> kFullSortRankings = {
    {{91, 0}, {92, 0}, {93, 0}, {91, 1}, {92, 1}, {97, 0}}};
// Ranking block i (1..6) of market block B: 0x158000 + 6 * B + i mod 2^32.
constexpr std::uint32_t RankingBlockId(std::uint32_t block, int ranking) {
    return 0x158000u + 6u * block + static_cast<std::uint32_t>(ranking);
}
