#pragma once
// CStkHisData: the bars of one commodity for one period, oldest first, with
// the ex-rights mode they were fetched with. No lock against changes: the
// cache (CStkData) guards its maps, not the bars inside a history; readers
// may share a history while nobody changes it.
//
// Price columns: every field a formula reads (open, high, low, close,
// volume, amount) is also kept as an array of its own, so a formula reads its
// inputs without gathering one float out of every bar record. A column is
// converted the first time something asks for it (column()), straight from
// the fetch records set() kept, so a formula that reads the closes alone
// pays for the closes alone. The columns are shared read-only with every
// caller; add_data keeps them up to date while no caller holds them, any
// other change to the bars drops them and column() makes them again on
// demand. Several threads may ask for the columns of one history at once:
// one of them converts a column, the others wait for it.
//
// Bar records on demand: set() keeps the fetch records (shared with the data
// service, never copied when handed over as a shared pointer) and converts
// nothing; the bar records are built from them the first time something
// reads a bar, so a formula that reads columns only never pays for records.
// Readers on several threads may be the first at once; one of them builds,
// the others wait for it. Once the records are built the fetch records are
// let go (a history kept in the cache holds its bars once, not twice), and
// so they are on every change to the bars, which builds the records first.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "datahelpers/qvtime.h"
#include "feedgate/api/chart_records.h"
#include "feedgate/api/enums.h"
#include "quantcore/data/stk_bar.h"

class CStkHisData {
public:
    explicit CStkHisData(eTimePeriod_T period = PERIOD_DAY, eDividedInfo_T mode = DIVIDED_FORWARD);
    CStkHisData(unsigned id, const stKchartFetchData& data, eTimePeriod_T period, eDividedInfo_T mode);
    CStkHisData(const CStkHisData& other);
    CStkHisData(CStkHisData&& other) noexcept;
    CStkHisData& operator=(const CStkHisData& other);
    virtual ~CStkHisData() = default;

    // Replaces every bar by the converted fetch records (prices / the
    // commodity's scale; futures keep the open interest in amount). The
    // records are kept until the bars change; null loads no bar.
    void set(unsigned id, std::shared_ptr<const stKchartFetchData> data, eTimePeriod_T period, eDividedInfo_T mode);
    // The same over a copy of data.
    void set(unsigned id, const stKchartFetchData& data, eTimePeriod_T period, eDividedInfo_T mode);
    // No bar any more; the fetch records are let go, the column and record
    // buffers kept for the next load.
    void clear();
    // Same time as the newest bar: overwrite it; otherwise append.
    void add_data(const tagSTKDATA& bar);

    void get_data(int i, tagSTKDATA& out) const;
    const tagSTKDATA& get_data(int i) const;  // an all-zero record out of range
    void get_data(std::vector<tagSTKDATA>& out) const { out = records(); }
    const std::vector<tagSTKDATA>& get_data() const { return records(); }
    std::vector<tagSTKDATA>& bars() {
        own_bars();
        drop_columns();
        return m_bars;
    }
    // Fields of the columns: open, high, low, close, volume, amount.
    static constexpr int kColumnCount = 6;
    using Column = std::shared_ptr<const std::vector<float>>;
    // One field of every bar, oldest first; null for a field out of range.
    Column column(int field) const;
    int get_hisdata_count() const {
        return static_cast<int>(m_barsBuilt.load(std::memory_order_acquire) ? m_bars.size() : m_loadedCount);
    }

    void get_ex_data(int i, tagSTKDATAEx& out) const;
    const tagSTKDATAEx& get_ex_data(int i) const;
    const std::vector<tagSTKDATAEx>& get_ex_data() const { return m_ex; }

    eTimePeriod_T get_data_type() const { return m_period; }
    eDividedInfo_T get_divided_info() const { return m_mode; }
    bool is_split() const { return true; }

    // Decimal timestamp of the newest bar; a different mode empties the bars.
    uint64_t get_last_qvtime(eDividedInfo_T mode);
    // Bar index of time t (floor: the last bar before t when no bar holds
    // it; exact: -1 then); period < 0 means the history's own.
    int SearchIndexByTime(int64_t t, int floor, int exact, int period) const;
    // Kinds 0..4 at index, 5..9 at the bar after it: typical, open, high, low, close.
    float GetTradePrice(int index, int kind) const;
    void GetMinMaxData(float& low, float& high, int from, int to, int, int) const;
    void GetMinMaxData(float& low, float& high, int from, int to, int, int, stRangeMaxPrice& range) const;
    void tune_timezone(int hours, int forward, int to_day);

    // Converts one K-line record with the commodity's price scale and type.
    static tagSTKDATA convert(const stHistory_T& record, uint32_t scale, int type);
    // convert without the time.
    static tagSTKDATA convertPrices(const stHistory_T& record, uint32_t scale, int type);

private:
    // The bar records, built first when set() left only the fetch records.
    const std::vector<tagSTKDATA>& records() const {
        if (!m_barsBuilt.load(std::memory_order_acquire)) build_bars();
        return m_bars;
    }
    void build_bars() const;
    // Before a change to the bars: they are built and are from then on what
    // the columns follow; the fetch records are let go.
    void own_bars() {
        records();
        m_source.reset();
    }
    // Copies other's bars (when built) and its fetch records.
    void copy_from(const CStkHisData& other);
    void drop_columns();
    // Sets the columns aside as buffers for the next conversion.
    void retire_columns();
    // One field of every bar, from the fetch records or else the bar records.
    void convert_column(int field, std::vector<float>& out) const;
    // add_data's bar into the columns, in place while no caller shares them;
    // otherwise they are dropped.
    void add_to_columns(const tagSTKDATA& bar, bool overwrite);

    eTimePeriod_T m_period;
    eDividedInfo_T m_mode;
    // While m_barsBuilt is false the bars are m_source converted (m_loadedCount
    // of them; no m_source: cleared, none), and m_bars is not yet theirs;
    // building them lets m_source go (under the convert lock, which every
    // reader of m_source holds).
    mutable std::vector<tagSTKDATA> m_bars;
    mutable std::atomic<bool> m_barsBuilt{true};
    mutable std::mutex m_buildLock;    // one thread builds the records
    mutable std::mutex m_convertLock;  // one thread converts a column
    mutable std::shared_ptr<const stKchartFetchData> m_source;
    size_t m_loadedCount = 0;
    float m_divisor = 100.0f;    // of m_source's prices
    bool m_openInterest = false;  // m_source's amounts are open interest
    std::vector<tagSTKDATAEx> m_ex;
    mutable std::array<Column, kColumnCount> m_columns;  // under the columns lock (stk_his_data.cpp)
    // Columns of an earlier load, for a later conversion to write over once
    // their callers let them go (faulting in no new memory); never copied,
    // never handed out. Under the columns lock.
    mutable std::array<std::shared_ptr<std::vector<float>>, kColumnCount> m_spareColumns;
};
