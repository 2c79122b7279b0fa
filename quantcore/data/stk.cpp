/*
 * Turns a static commodity record into the type codes, scaled prices and minute counts that
 * formulas read. set() has to run first: it copies the record, then looks up the exchange and main
 * index, and the type tests, price scaling and session arithmetic work on those copies. Financial,
 * quote, bar and ex-rights values are asked from CKDataMgr by id at each call, with the daily bars
 * cached in CStkData as the fallback for the capital.
 */
#include "quantcore/data/stk.h"

#include <algorithm>

#include "datahelpers/qvtime.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/kdata_mgr.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/store/ansi_text.h"

namespace {
// Stops at the first zero or after max units, so a record field filled to its last unit needs no
// terminator.
std::wstring wideOf(const char16_t* text, size_t max) {
    std::wstring out;
    for (size_t i = 0; i < max && text[i]; ++i) out.push_back(static_cast<wchar_t>(text[i]));
    return out;
}
}  // namespace

void CStk::set(const stCommodity& record) {
    m_id = record.id;
    m_code = quantcore::wstring2string(wideOf(record.code, 32));
    m_name = wideOf(record.name, 32);
    m_record = record;
    exchange_mgr::instance().get_exchange(record.exchange, m_exchange);
    m_mainIndex = exchange_mgr::instance().get_main_index_id(record.exchange);
}

bool CStk::is_index() const {
    int t = m_record.type;
    return t == 3 || t == 4 || t == 5 || t == 11;
}

bool CStk::is_future() const { return m_record.type == 14 || m_record.type == 22; }

// Type 11 passes is_index() but maps to 13, not to 0 like types 3 to 5, so a test for 0 does not
// replace is_index(). Both future types, 14 and 22, fall into the default 5.
unsigned long CStk::GetStkType() const {
    switch (m_record.type) {
        case 1: return 1;
        case 2: return 2;
        case 3: case 4: case 5: return 0;
        case 6: case 7: return 3;
        case 8: return 4;
        case 9: return 11;
        case 10: return 7;
        case 11: return 13;
        default: return 5;
    }
}

int CStk::LotSize() const { return lot_size_of(m_record); }

float CStk::GetFinData(int index) const { return CKDataMgr::instance().get_financial_data(m_id, index); }

float CStk::GetDynaDataByIndex(int index) const { return CKDataMgr::instance().get_dynadata(m_id, index); }

float CStk::GetLtg(int raw) const {
    float value = GetFinData(GetStkType() == 2 ? 5 : 7);
    // With raw set the value goes back as it is, even 0; otherwise anything below 1 counts as
    // absent.
    if (raw != 0 || value >= 1) return value;
    // Read under the cache's lock: the history may be a streamed run's that
    // another thread takes back meanwhile.
    return CStkData::instance().daily_volume_mean(m_id, 5000);
}

void CStk::GetSplitDataQv(std::vector<tagSPLITDATA>& out) {
    std::vector<stAllocate_T> events;
    CKDataMgr::instance().get_allocate_data(m_id, events);
    // A zero scale counts as 1, which keeps the divisions below defined. With scale 100 a raw
    // price of 1234 becomes 12.34.
    const float scale = static_cast<float>(m_record.scale ? m_record.scale : 1);
    for (const stAllocate_T& e : events) {
        tagSPLITDATA d;
        d.time = qvtime_to_time_t(static_cast<qvtime>(e.dividend_date));
        d.bonus_ratio = static_cast<float>(e.give + e.extend);
        d.rights_ratio = static_cast<float>(e.match);
        d.rights_price = static_cast<float>(e.exact_match_price) / scale;
        d.cash_dividend = static_cast<float>(e.alloc_interest) / scale;
        out.push_back(d);
    }
    // The loop appends, so entries that out held on entry land in m_splits too.
    m_splits = out;
}

float CStk::GetCloseBeforHandleSplit(int i) {
    std::vector<tagSPLITDATA> events;
    GetSplitDataQv(events);
    if (i < 0 || i >= static_cast<int>(events.size())) return 0;
    auto days = CKDataMgr::instance().get_k_data(m_id, PERIOD_DAY, DIVIDED_FORWARD, events[i].time, 2, false);
    if (!days || days->items.size() != 2) return 0;
    const float scale = static_cast<float>(m_record.scale ? m_record.scale : 1);
    return static_cast<float>(days->items.front().close) / scale;
}

int CStk::GetOpenMinutes(long t) const {
    const stExchangeInfo& x = m_exchange.info;
    int count = std::clamp(x.interval_count, 0, stExchangeInfo::kMaxSessions);
    int total = x.trade_mins;
    if (count == 0) return 1;
    auto hhmm = [](int minutes) { return (minutes / 60) * 100 + minutes % 60; };
    long b = (t + 59) / 100;
    if (b <= hhmm(x.open_begin[0])) return 1;
    if (b >= hhmm(x.open_end[count - 1])) return total;
    long h = b / 100, m = b % 100;
    long result = 0;
    // Finished sessions add their whole length, the running one only its part so far; sessions
    // must ascend, since the loop stops at the first that begins after b. With 9:30-11:30 and
    // 13:00-15:00, t = 133000 gives b = 1330 and 120 + 30 = 150; at 12:00 the result stays 120.
    for (int i = 0; i < count; ++i) {
        int begin = hhmm(x.open_begin[i]), end = hhmm(x.open_end[i]);
        if (begin > b) break;
        if (end > b) {
            result += (h - begin / 100) * 60 + m - begin % 100;
            break;
        }
        result += (end / 100 - begin / 100) * 60 + end % 100 - begin % 100;
    }
    if (result <= 0) result = 1;
    if (result > total) result = total;
    return static_cast<int>(result);
}
