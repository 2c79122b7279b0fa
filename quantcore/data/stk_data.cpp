/*
 * Keeps stocks and bar histories in maps under one reader/writer lock, with slow work such as
 * fetching and converting done before the exclusive lock is taken. Bars arrive through
 * prepare_hisdata and add_hisdata, or ready-made through adopt_hisdata, which also marks them as a
 * streamed run's until take_hisdata or release_hisdata clears the mark. An update of a held entry
 * assigns into the existing object, so pointers given out earlier keep pointing at it. The free
 * functions at the end forward to the shared instance.
 */
#include "quantcore/data/stk_data.h"

#include <algorithm>
#include <mutex>

#include "quantcore/data/kdata_mgr.h"
#include "quantcore/store/store_loading.h"

CStkData& CStkData::instance() {
    quantcore::ensureStoreLoaded();
    static CStkData cache;
    return cache;
}

void CStkData::add_stk(const stCommodity& record) {
    // Made before the exclusive lock: taking the exchange may ask the data
    // service, and lookups must not wait for it.
    CStk fresh(record);
    std::unique_lock lock(m_lock);
    auto& slot = m_stocks[record.id];
    // Assigned in place rather than replaced, because get_stock_by_id hands out the raw pointer.
    if (slot) *slot = fresh;
    else slot = std::make_unique<CStk>(std::move(fresh));
}

bool CStkData::add_hisdata(unsigned id, const stKchartFetchData& data, eTimePeriod_T period, eDividedInfo_T mode) {
    // Converted before the exclusive lock: the conversion reads the stock's scale.
    auto fresh = std::make_unique<CStkHisData>(id, data, period, mode);
    std::unique_lock lock(m_lock);
    auto& slot = m_histories[id][period];
    if (slot) {
        *slot = *fresh;
        // The held object took over the new bars, so its address is unchanged; its streamed mark,
        // if it has one, stays as well.
        return false;
    }
    slot = std::move(fresh);
    return true;
}

bool CStkData::adopt_hisdata(unsigned id, std::unique_ptr<CStkHisData>& history) {
    if (!history) return false;
    std::unique_lock lock(m_lock);
    auto& slot = m_histories[id][history->get_data_type()];
    if (slot) {
        *slot = *history;
        // No mark is set on this path: the held history was not brought by this run, so
        // copy_hisdata goes on treating it as before.
        return false;
    }
    // One bit per period: period 5 sets 1 << 5 = 32. The mark must come before the move below,
    // which leaves history null.
    m_streamed[id] |= 1 << (history->get_data_type() & 31);
    slot = std::move(history);
    return true;
}

std::unique_ptr<CStkHisData> CStkData::take_hisdata(unsigned id, eTimePeriod_T period) {
    std::unique_lock lock(m_lock);
    auto it = m_histories.find(id);
    if (it == m_histories.end()) return nullptr;
    auto held = it->second.find(period);
    if (held == it->second.end()) return nullptr;
    // Only ownership moves, the object itself stays where it is. The emptied slot is erased
    // afterwards, so that lookups do not meet a null entry and a later adopt_hisdata finds the
    // place free.
    std::unique_ptr<CStkHisData> out = std::move(held->second);
    it->second.erase(held);
    if (it->second.empty()) m_histories.erase(it);
    unmark_streamed(id, period);
    return out;
}

std::unique_ptr<CStkHisData> CStkData::copy_hisdata(unsigned id, eTimePeriod_T period) const {
    std::shared_lock lock(m_lock);
    // The mark is tested under the same lock as the copy is made, so no other thread can adopt or
    // take the history between the two.
    if (auto s = m_streamed.find(id); s != m_streamed.end() && (s->second & (1 << (period & 31)))) return nullptr;
    auto it = m_histories.find(id);
    if (it == m_histories.end()) return nullptr;
    auto jt = it->second.find(period);
    if (jt == it->second.end() || !jt->second) return nullptr;
    return std::make_unique<CStkHisData>(*jt->second);
}

float CStkData::daily_volume_mean(unsigned id, float none) const {
    std::shared_lock lock(m_lock);
    auto it = m_histories.find(id);
    if (it == m_histories.end()) return none;
    auto jt = it->second.find(PERIOD_DAY);
    if (jt == it->second.end() || !jt->second || jt->second->get_hisdata_count() == 0) return none;
    const auto& bars = jt->second->get_data();
    int n = static_cast<int>(bars.size());
    float sum = 0;
    // Starts at the last 100 bars or at the first bar if there are fewer: 250 bars give 150 to
    // 249, 30 bars give 0 to 29.
    for (int i = n - std::min(n, 100); i < n; ++i) sum += bars[i].volume;
    return sum / 100;
}

namespace {
// A depth, not a flag, so that when nested scopes end the inner one does not switch off the outer.
// Being per thread, a scope must be destroyed on the thread that made it.
thread_local int t_privateReads = 0;
}  // namespace

CStkData::PrivateReads::PrivateReads() { ++t_privateReads; }
CStkData::PrivateReads::~PrivateReads() { --t_privateReads; }
bool CStkData::PrivateReads::active() { return t_privateReads > 0; }

void CStkData::release_hisdata(unsigned id, eTimePeriod_T period) {
    std::unique_lock lock(m_lock);
    auto it = m_histories.find(id);
    if (it == m_histories.end()) return;
    // Destroys the history, unlike take_hisdata, so pointers from get_hisdata to it dangle from
    // here on.
    it->second.erase(period);
    if (it->second.empty()) m_histories.erase(it);
    unmark_streamed(id, period);
}

void CStkData::set_hisdata(unsigned id, const CStkHisData& history) {
    std::unique_lock lock(m_lock);
    auto& slot = m_histories[id][history.get_data_type()];
    if (slot) *slot = history;
    else slot = std::make_unique<CStkHisData>(history);
}

void CStkData::push_back_data(unsigned id, const tagSTKDATA& bar, eTimePeriod_T period, eDividedInfo_T mode) {
    std::unique_lock lock(m_lock);
    auto& slot = m_histories[id][period];
    // mode matters only when the history is created here; one already held keeps its own.
    if (!slot) slot = std::make_unique<CStkHisData>(period, mode);
    slot->add_data(bar);
}

CStkHisData* CStkData::get_hisdata(unsigned id, eTimePeriod_T period) const {
    std::shared_lock lock(m_lock);
    auto it = m_histories.find(id);
    if (it == m_histories.end()) return nullptr;
    auto jt = it->second.find(period);
    // The lock ends with this return, so the caller reads the bars without it and relies on nobody
    // dropping the history meanwhile.
    return jt == it->second.end() ? nullptr : jt->second.get();
}

CStk* CStkData::get_stock_by_id(int id) const {
    std::shared_lock lock(m_lock);
    auto it = m_stocks.find(static_cast<unsigned>(id));
    return it == m_stocks.end() ? nullptr : it->second.get();
}

CStk* CStkData::get_stock_by_name(const std::wstring& name) const {
    std::shared_lock lock(m_lock);
    // A linear walk in ascending id order: of two stocks with the same name the lower id wins.
    for (const auto& [id, stk] : m_stocks)
        if (stk->GetName() == name) return stk.get();
    return nullptr;
}

uint64_t CStkData::get_last_data_qvtime(unsigned id, eTimePeriod_T period, eDividedInfo_T mode) {
    std::unique_lock lock(m_lock);
    auto it = m_histories.find(id);
    if (it == m_histories.end()) return 0;
    auto jt = it->second.find(period);
    return jt == it->second.end() ? 0 : jt->second->get_last_qvtime(mode);
}

void CStkData::prepare_hisdata(unsigned id, eTimePeriod_T period, eDividedInfo_T mode, int64_t time, int count,
                               bool flag) {
    // get_hisdata has released the lock before the signal is emitted. That matters because slots
    // run on this thread, and one that stored bars at once would otherwise block on m_lock.
    if (m_server) {
        // The receiver of the signal delivers the bars later.
        if (!get_hisdata(id, period)) CKDataMgr::instance().notify_fetch_k_data(id, period, mode, time, count);
        return;
    }
    auto data = CKDataMgr::instance().get_k_data(id, period, mode, time, count, flag);
    // A null result is stored as an empty fetch, so get_hisdata finds a history afterwards even
    // when no data came.
    add_hisdata(id, data ? *data : stKchartFetchData{}, period, mode);
}

void CStkData::clean() {
    std::unique_lock lock(m_lock);
    m_histories.clear();
    m_streamed.clear();
    m_stocks.clear();
}

void CStkData::clean(int id) {
    std::unique_lock lock(m_lock);
    auto it = m_histories.find(static_cast<unsigned>(id));
    // Drops the histories of this id but keeps its CStk, so stock pointers survive, unlike with
    // clean(). The empty inner map stays and lookups treat it as nothing held.
    if (it != m_histories.end()) it->second.clear();
    m_streamed.erase(static_cast<unsigned>(id));
}

void CStkData::scale_and_type(unsigned id, uint32_t& scale, int& type) const {
    std::shared_lock lock(m_lock);
    auto it = m_stocks.find(id);
    // For a stock not held both outputs stay untouched, so the caller must preset them. Do not
    // call this with m_lock held: the mutex is not recursive.
    if (it == m_stocks.end()) return;
    scale = it->second->get_commodity().scale ? it->second->get_commodity().scale : 100;
    type = it->second->get_commodity().type;
}

namespace quantcore {
void update_stock_hisdata(int id, const stKchartFetchData& data) {
    CStkData::instance().add_hisdata(static_cast<unsigned>(id), data, PERIOD_DAY, DIVIDED_FORWARD);
}
void clean() { CStkData::instance().clean(); }
void clean(int id) { CStkData::instance().clean(id); }
void push_back_data(unsigned id, const tagSTKDATA& bar, eTimePeriod_T period, eDividedInfo_T mode) {
    CStkData::instance().push_back_data(id, bar, period, mode);
}
uint64_t get_last_data_qvtime(unsigned id, eTimePeriod_T period, eDividedInfo_T mode) {
    return CStkData::instance().get_last_data_qvtime(id, period, mode);
}
}  // namespace quantcore
