/*
 * Builds the rows of a quote list in two stages. Commodity and static cells are filled row by row,
 * then the quote cells are filled in one call over the finished list. The kinds of the requested
 * columns decide which of these fillers run. All data comes through one shared set of functions,
 * which starts out as calls to the managers and can be replaced as a whole.
 */
#include "feedgate/managers/column_values.h"

#include <bitset>

#include "feedgate/managers/commodity_data_mgr.h"
#include "feedgate/managers/quote_data_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "qvutility.h"

namespace {

// The set is created on first use and shared by all callers without a lock. A build keeps a
// reference to it throughout, so replace it only while no build is running.
ColumnValueSources& sourcesInUse() {
    static ColumnValueSources sources = defaultColumnValueSources();
    return sources;
}

}  // namespace

// The functions look up the manager when they are called, so creating the set does not touch any
// of them.
ColumnValueSources defaultColumnValueSources() {
    ColumnValueSources s;
    s.fetchCommodities = [](const std::vector<uint32_t>& ids) {
        return CCommodityDataMgr::Instance().FetchCommodityData(ids);
    };
    s.fillCommodityCells = [](std::shared_ptr<std::vector<stTitle>> titles, const stCommodity& commodity,
                              std::shared_ptr<std::vector<stTitleFetchData>> row) {
        FetchCommodityTitleData(std::move(titles), commodity, std::move(row));
    };
    s.fillStaticCells = [](std::shared_ptr<std::vector<stTitle>> titles, const stCommodity& commodity,
                           std::shared_ptr<std::vector<stTitleFetchData>> row) {
        CStaticDataMgr::Instance().FetchTitleData(std::move(titles), commodity, std::move(row));
    };
    s.fillQuoteCells = [](const std::vector<stTitle>& titles, const std::vector<stCommodity>& commodities,
                          stQuoteListFetchData& list, const std::string& tag, bool passive) {
        CQuoteDataMgr::Instance().FillQuoteTitles(titles, commodities, list, tag, passive);
    };
    return s;
}

void SetColumnValueSources(ColumnValueSources sources) { sourcesInUse() = std::move(sources); }

const ColumnValueSources& ColumnValueSourcesInUse() { return sourcesInUse(); }

std::shared_ptr<stQuoteListFetchData> BuildQuoteListData(std::shared_ptr<std::vector<stTitle>> columns,
                                                         const std::vector<uint32_t>& ids,
                                                         const std::string& block_tag, bool passive) {
    auto result = std::make_shared<stQuoteListFetchData>();
    // The result is never null: with nothing to show, callers get a list without rows.
    if (ids.empty()) return result;
    // Without columns the rows are still built, one per id, but they have no cells.
    if (!columns) columns = std::make_shared<std::vector<stTitle>>();

    // Bit k: some column takes its value from a source of kind k.
    std::bitset<16> kinds;
    for (const stTitle& column : *columns) {
        // Such a column asks for no source; its cell still exists in each row and carries its
        // attribute.
        if (column.id == 0 || column.kind == 0) continue;
        // One unknown kind ends the whole request with an empty list, before anything is fetched.
        // The check also guards the bit set, whose set() throws for positions of 16 and above; a
        // negative kind would become a huge position in the cast.
        if (column.kind < 0 || column.kind >= 16) {
            g_write_log(true, ".di.err",
                        "BuildQuoteListData, unknown column kind " + std::to_string(column.kind) + " of column " +
                            std::to_string(column.id) + "\r\n");
            return result;
        }
        kinds.set(static_cast<size_t>(column.kind));
    }

    const ColumnValueSources& sources = sourcesInUse();
    auto commodities = sources.fetchCommodities(ids);
    if (!commodities || commodities->items.empty()) return result;

    const bool commodityCells = kinds.test(1);
    // Kinds 3 and 7 share one source, so the filler runs once per row even when both occur.
    const bool staticCells = kinds.test(3) || kinds.test(7);
    for (size_t i = 0; i < ids.size(); ++i) {
        auto row = std::make_shared<std::vector<stTitleFetchData>>();
        // The list form answers one record per id; a shorter answer leaves
        // the remaining rows empty, like unknown commodities.
        const stCommodity* commodity = i < commodities->items.size() ? &commodities->items[i] : nullptr;
        if (commodity && commodity->id != 0) {
            // The cells are sized and given their attributes before the fillers run, so cell j
            // belongs to column j from the start.
            row->resize(columns->size());
            for (size_t j = 0; j < columns->size(); ++j) (*row)[j].attribute = (*columns)[j].attribute;
            if (commodityCells) sources.fillCommodityCells(columns, *commodity, row);
            if (staticCells) sources.fillStaticCells(columns, *commodity, row);
        }
        // The row is added even when it is empty. That keeps rows and ids at the same positions:
        // with three ids and the second unknown, there are three rows and the middle one has no
        // cells.
        result->rows.push_back(std::move(row));
        result->count += 1;
        result->ids.push_back(ids[i]);
    }

    // This has to follow the loop, because the filler works on the list as a whole and needs its
    // rows in place.
    if (kinds.test(2) || kinds.test(4)) {
        const std::vector<stCommodity> copy = commodities->items;
        sources.fillQuoteCells(*columns, copy, *result, block_tag, passive);
    }
    return result;
}

std::shared_ptr<stQuoteListFetchData> BuildQuoteListData(const std::vector<stTitle>& columns,
                                                         const std::vector<uint32_t>& ids,
                                                         const std::string& block_tag, bool passive) {
    // Copies the columns into shared ownership, so the fillers' shared pointers do not depend on
    // the caller's vector.
    return BuildQuoteListData(std::make_shared<std::vector<stTitle>>(columns), ids, block_tag, passive);
}
