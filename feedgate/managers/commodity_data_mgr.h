#pragma once
// CCommodityDataMgr: the whole commodity table of the data service in
// memory, one stCommodity per id, read from the static database. It answers
// the commodity lookups of the data API, fills the commodity-attribute cells
// of title lists, keeps the custom-commodity flag that the static data
// manager maintains and gives every request the market of an id.
//
// Threads: any thread. Every table operation holds the base lock (_mutex)
// for its whole run; results are fresh copies owned by the caller. The
// custom-flag refresh of the static data manager runs after a load has
// released the commodity lock, so the two managers' locks are never taken
// in opposite orders (the static data manager holds its own lock when it
// calls SetCustomCommodity).

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "feedgate/api/commodity_records.h"
#include "feedgate/api/title_records.h"
#include "feedgate/managers/data_mgr_base.h"

namespace feedgate {
template <class T>
class OwnedServiceObject;
}

class CCommodityDataMgr : public CDataMgrBase {
public:
    // The running data service's manager (DataService owns it).
    static CCommodityDataMgr& Instance();
    ~CCommodityDataMgr() override;

    // Replaces the table with the content of the static database. A database
    // failure ends the load quietly: before the table was emptied it stays
    // as it was, later it keeps the rows read so far; the custom-flag refresh
    // then does not run.
    void LoadCommodityData();
    // Copies the record into the table under its id.
    void UpdateCommodity(const stCommodity& commodity);
    // The record of the id; the default record (all zero, scale 100) for an
    // unknown id or an empty table. Loads the table when it is empty.
    std::shared_ptr<stCommodity> FetchCommodityData(uint32_t id);
    // One record per id in the order given (repeats repeated, unknown ids
    // default records); the whole table in ascending id order for an empty
    // list.
    std::shared_ptr<stCommodityFetchData> FetchCommodityData(const std::vector<uint32_t>& ids);
    // The records of one market in ascending id order; market 0 gives the
    // whole table, a market above 65535 nothing.
    std::shared_ptr<stCommodityFetchData> FetchCommodityDataByMarketID(uint32_t market);
    // Writes `flag` into `custom` of every listed id that the table holds.
    // Loads nothing: on an empty table the call has no effect.
    void SetCustomCommodity(uint8_t flag, const std::set<uint32_t>& ids);

    // The number of records held (tests, diagnostics).
    size_t Size();

private:
    // Built only by the data service (DataService).
    friend class feedgate::OwnedServiceObject<CCommodityDataMgr>;
    CCommodityDataMgr();
    // Loads when the table is empty; the caller must not hold _mutex.
    void ensureLoaded();

    std::map<uint32_t, stCommodity> _commodities;
};

// Fills the cells of the kind-1 (commodity attribute) titles from the
// record: the text of FormatCommodityTitle and the colour of the cell's
// direction. Cells of other kinds are left alone; titles beyond the cell
// list are skipped. Takes no lock: the record is the caller's copy.
void FetchCommodityTitleData(std::shared_ptr<std::vector<stTitle>> titles, const stCommodity& commodity,
                             std::shared_ptr<std::vector<stTitleFetchData>> cells);

// The text of one commodity field by eTitleID_T (1 market, 3 exchange, 6 id,
// 7 code, 8 aligned name, 9 type, 10 scale, 11 status); empty for others.
std::wstring FormatCommodityTitle(const stCommodity& commodity, int32_t title);

// A name without spaces, aligned for lists: two characters become
// "A    B", three "A B C", four stay as they are; for two to four
// characters ASCII capitals and digits turn full-width first.
std::wstring FormatCommodityName(const std::wstring& name);

// The market of any id: a commodity's market, the market of a system
// block's index commodity, 0 for every other id (and for unknown ids).
uint16_t GetMarketID(uint32_t id);

