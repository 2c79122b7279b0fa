#pragma once
// CStkData: the process-wide cache of stocks and of their bar histories, one
// history per commodity id and period. One reader/writer lock guards the
// two maps (lookups shared, changes exclusive); it never guards the bars of
// a history. Pointers handed out stay valid until clean(), clean(id) or
// release_hisdata of that history.

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

#include "quantcore/data/stk.h"
#include "quantcore/data/stk_his_data.h"

class CStkData {
public:
    CStkData() = default;
    CStkData(const CStkData&) = delete;
    CStkData& operator=(const CStkData&) = delete;
    virtual ~CStkData() { clean(); }
    // The process's one, filled by the store's loading, which runs first when
    // it has not (quantcore/store/store_loading.h).
    static CStkData& instance();

    void add_stk(const stCommodity& record);
    // True when the cache held no history of (id, period) before.
    bool add_hisdata(unsigned id, const stKchartFetchData& data, eTimePeriod_T period, eDividedInfo_T mode);
    // Drops the history of (id, period): a streamed run frees what it loaded.
    void release_hisdata(unsigned id, eTimePeriod_T period);
    // The same with a history the caller made: stored (taken from `history`)
    // and true when the cache held none of (id, its period); else the held
    // one becomes a copy of it, `history` stays with the caller, and false.
    bool adopt_hisdata(unsigned id, std::unique_ptr<CStkHisData>& history);
    // Takes the history of (id, period) out of the cache, so that a streamed
    // run may fill it again for its next stock; null when none is held.
    std::unique_ptr<CStkHisData> take_hisdata(unsigned id, eTimePeriod_T period);
    // A copy of the history of (id, period), made under the lock; null when
    // none is held or the one held is a streamed run's (stored by
    // adopt_hisdata and not yet taken back): that one belongs to the run
    // judging its stock and may be taken back at any moment.
    std::unique_ptr<CStkHisData> copy_hisdata(unsigned id, eTimePeriod_T period) const;
    // The volumes of the last (up to) 100 bars of the daily history of `id`
    // summed and divided by 100, read under the lock (the history may be a
    // streamed run's, taken back by another thread); `none` when no daily
    // history with bars is held.
    float daily_volume_mean(unsigned id, float none) const;

    // While one lives on a thread (a streamed run judging a stock), the
    // interpreter on that thread reads other goods' histories into copies of
    // its own: fetched as prepare_hisdata would fetch them, or copied from the
    // cache in server mode, and never stored. The cache's histories of other
    // stocks may be a streamed run's, loaded and released by another lane or
    // worker while this one reads; and storing would leave a history behind
    // that the stream of that stock then finds held.
    class PrivateReads {
    public:
        PrivateReads();
        ~PrivateReads();
        PrivateReads(const PrivateReads&) = delete;
        PrivateReads& operator=(const PrivateReads&) = delete;
        static bool active();
    };
    bool server() const { return m_server; }
    void push_back_data(unsigned id, const tagSTKDATA& bar, eTimePeriod_T period, eDividedInfo_T mode);
    // Replaces the history of (id, period) by a copy of history (our own
    // in-memory path, used by tests and the benchmark).
    void set_hisdata(unsigned id, const CStkHisData& history);
    CStkHisData* get_hisdata(unsigned id, eTimePeriod_T period) const;
    CStk* get_stock_by_id(int id) const;
    // The stock of that name, or null.
    CStk* get_stock_by_name(const std::wstring& name) const;
    uint64_t get_last_data_qvtime(unsigned id, eTimePeriod_T period, eDividedInfo_T mode);
    // Not in server mode: fetches up to count bars ending at time through
    // CKDataMgr (without the lock) and stores them. In server mode: asks the
    // host through the fetch-kdata signal when no history is held.
    void prepare_hisdata(unsigned id, eTimePeriod_T period, eDividedInfo_T mode, int64_t time, int count, bool flag);
    void clean();
    void clean(int id);
    void set_server(bool on) { m_server = on; }

    // Price scale (100 when unknown) and commodity type of a stock.
    void scale_and_type(unsigned id, uint32_t& scale, int& type) const;

private:
    // Under the exclusive lock.
    void unmark_streamed(unsigned id, int period) {
        auto s = m_streamed.find(id);
        if (s == m_streamed.end()) return;
        s->second &= ~(1 << (period & 31));
        if (!s->second) m_streamed.erase(s);
    }

    mutable std::shared_mutex m_lock;
    std::map<unsigned, std::unique_ptr<CStk>> m_stocks;
    std::map<unsigned, std::map<int, std::unique_ptr<CStkHisData>>> m_histories;
    // The histories stored by adopt_hisdata and not yet taken back.
    std::map<unsigned, int> m_streamed;  // id -> periods as bits (1 << period)
    bool m_server = false;
};

namespace quantcore {
void update_stock_hisdata(int id, const stKchartFetchData& data);
void clean();
void clean(int id);
void push_back_data(unsigned id, const tagSTKDATA& bar, eTimePeriod_T period, eDividedInfo_T mode);
uint64_t get_last_data_qvtime(unsigned id, eTimePeriod_T period, eDividedInfo_T mode);
}  // namespace quantcore
