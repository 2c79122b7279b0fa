#pragma once
// Column value assembly: turns a list of columns (stTitle) and a list of
// commodity ids into a page of formatted cells, one row per id and one cell
// per column, asking each source for the cells of its column kinds:
// kind 1 the commodity record, kinds 2 and 4 the real-time quote, kinds 3
// and 7 the static database. Cells of other kinds keep "--".
//
// Threads: any thread; no lock of its own (each source takes its manager's
// lock while it reads). The records and rows are private copies while the
// routine works on them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/api/commodity_records.h"
#include "feedgate/api/title_records.h"

// The sources of the cells. The defaults are the running managers; tests
// replace them.
struct ColumnValueSources {
    // One record per id in order (commodity id 0 for an unknown one).
    std::function<std::shared_ptr<stCommodityFetchData>(const std::vector<uint32_t>&)> fetchCommodities;
    // Kind-1 cells of one row.
    std::function<void(std::shared_ptr<std::vector<stTitle>>, const stCommodity&,
                       std::shared_ptr<std::vector<stTitleFetchData>>)>
        fillCommodityCells;
    // Kind-3 and kind-7 cells of one row.
    std::function<void(std::shared_ptr<std::vector<stTitle>>, const stCommodity&,
                       std::shared_ptr<std::vector<stTitleFetchData>>)>
        fillStaticCells;
    // Kind-2 and kind-4 cells of every row; sends the quote requests unless
    // passive.
    std::function<void(const std::vector<stTitle>&, const std::vector<stCommodity>&, stQuoteListFetchData&,
                       const std::string& block_tag, bool passive)>
        fillQuoteCells;
};

// The commodity manager, the static data manager and the quote manager.
ColumnValueSources defaultColumnValueSources();
// Install before the first call; read without a lock.
void SetColumnValueSources(ColumnValueSources sources);
const ColumnValueSources& ColumnValueSourcesInUse();

// The page of `ids` over `columns`: `count` and `ids` list every id asked
// (also unknown ones, whose rows hold no cells). An empty id list gives an
// empty page. A column kind outside 0 to 15 fails the call: it is logged to
// ".di.err" and an empty page comes back; nothing is thrown. Never null.
std::shared_ptr<stQuoteListFetchData> BuildQuoteListData(std::shared_ptr<std::vector<stTitle>> columns,
                                                         const std::vector<uint32_t>& ids,
                                                         const std::string& block_tag, bool passive);
// The same over a plain column list (the quote manager's form).
std::shared_ptr<stQuoteListFetchData> BuildQuoteListData(const std::vector<stTitle>& columns,
                                                         const std::vector<uint32_t>& ids,
                                                         const std::string& block_tag, bool passive);
