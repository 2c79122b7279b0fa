/*
 * Requests K-line, quote and finance data through the data API and tracks which requested series
 * have arrived. update_data records a series as not ready and starts the fetch; the pull callback
 * later marks it ready, and is_data_ready reports it. Finance and quote values are turned into
 * float lists per id, kept, and read by index. In server mode a missing list is not fetched on a
 * read, and quotes come from a subscribed slot. m_lock guards the attended series and both sets of
 * lists, and is released before the data API is called.
 */
#include "quantcore/data/kdata_mgr.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "datahelpers/qvtime.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/data_api.h"
#include "quantcore/data/exchange_mgr.h"
#include "quantcore/data/stk_data.h"

namespace {

stDividedInfo_T adjustment(eDividedInfo_T mode) {
    stDividedInfo_T d;
    d.time = 19700101080000000LL;
    d.mode = mode;
    return d;
}

}  // namespace

// Registering here also builds the static data table before this object is complete, so for the
// static instance that table still exists when the destructor releases through it.
CKDataMgr::CKDataMgr() { register_pull(); }

CKDataMgr::~CKDataMgr() { destroy(); }

CKDataMgr& CKDataMgr::instance() {
    static CKDataMgr mgr;
    return mgr;
}

void CKDataMgr::register_pull() {
    const auto& api = quantcore::data::dataApi();
    if (!api.attendDataPullRegister) return;
    auto connection = api.attendDataPullRegister(
        DATATYPE_HISTORY, [this](const std::vector<uint32_t>& ids, eDataType_T kind, eTimePeriod_T period, int,
                                 uint64_t, uint64_t, int, unsigned) { pull_data_callback(ids, kind, period); });
    std::unique_lock lock(m_lock);
    // A repeated call moves the subscription to the table now in use. The old connection must be
    // ended explicitly, because overwriting the object would leave its slot connected.
    m_pull.disconnect();
    m_pull = connection;
}

const std::vector<eTitleID_T>& CKDataMgr::finance_columns() {
    // The position is the finance index and the value is the title requested for it: index 1 asks
    // for 294, index 7 for 295, index 33 for 284 and index 57 for 99. Zeros hold places, so
    // removing one would shift the later indexes that quote_value_list and other readers rely on.
    static const std::vector<eTitleID_T> columns = [] {
        const int codes[kFinanceCount] = {263, 294, 0,   0,   0,   291, 292, 295, 0,   0,   266, 267, 268, 269, 0,
                                          0,   0,   271, 272, 282, 264, 273, 0,   274, 275, 0,   276, 0,   277, 0,
                                          278, 280, 281, 284, 286, 0,   283, 285, 0,   0,   0,   0,   0,   0,   0,
                                          0,   0,   0,   0,   0,   0,   297, 0,   0,   0,   0,   0,   99};
        std::vector<eTitleID_T> v;
        for (int c : codes) v.push_back(static_cast<eTitleID_T>(c));
        return v;
    }();
    return columns;
}

void CKDataMgr::update_data(unsigned id, eTimePeriod_T period, eDividedInfo_T mode, int64_t time, int count) {
    // The record is marked (or added) first and the data API is called
    // outside the lock: the pull callback that the fetch provokes takes the
    // lock on the data API's callback thread.
    const auto& api = quantcore::data::dataApi();
    bool known = false;
    {
        std::unique_lock lock(m_lock);
        auto& list = m_attended[id];
        for (Attended& a : list) {
            if (a.period == period && a.mode == mode && a.kind == DATATYPE_HISTORY) {
                // Cleared before the fetch starts; done afterwards, it could wipe out the mark of
                // data that arrived quickly.
                a.ready = false;
                known = true;
                break;
            }
        }
        if (!known) list.push_back({id, DATATYPE_HISTORY, period, mode, false});
    }
    // Only a new record can add a reference, so repeated updates of a series do not raise the
    // count.
    if (!known && !api.attendDataCheckRef(id, DATATYPE_HISTORY, period))
        api.attendDataAddRef(id, DATATYPE_HISTORY, period);
    // The returned data is not used here; arrival is reported through the callback. The count
    // keeps its sign, unlike in get_k_data.
    api.fetchKchartData(id, period, adjustment(mode), time, count, false, false);
}

// False means either that the series was never requested or that its data is still awaited.
bool CKDataMgr::is_data_ready(unsigned id, eTimePeriod_T period, eDividedInfo_T mode) const {
    std::shared_lock lock(m_lock);
    auto it = m_attended.find(id);
    if (it == m_attended.end()) return false;
    for (const Attended& a : it->second)
        if (a.period == period && a.mode == mode && a.kind == DATATYPE_HISTORY) return a.ready;
    return false;
}

void CKDataMgr::pull_data_callback(const std::vector<uint32_t>& ids, eDataType_T kind, eTimePeriod_T period) {
    std::unique_lock lock(m_lock);
    for (uint32_t id : ids) {
        auto it = m_attended.find(id);
        if (it == m_attended.end()) continue;
        // The notice carries no adjustment mode, so when one id and period is attended in two
        // modes, both records become ready together.
        for (Attended& a : it->second)
            if (a.kind == kind && a.period == period) a.ready = true;
    }
}

std::shared_ptr<stKchartFetchData> CKDataMgr::get_k_data(unsigned id, eTimePeriod_T period, eDividedInfo_T mode,
                                                         int64_t time, int count, bool flag) const {
    // The count is always passed as negative: 100 and -100 both become -100. A null answer is
    // replaced below by an empty object, so callers need no null test.
    auto data = quantcore::data::dataApi().fetchKchartData(id, period, adjustment(mode), time, -std::abs(count), flag,
                                                           false);
    return data ? data : std::make_shared<stKchartFetchData>();
}

std::shared_ptr<stKchartFetchData> CKDataMgr::get_k_data2(unsigned id, eTimePeriod_T period, eDividedInfo_T mode,
                                                          int64_t from, int64_t to) const {
    auto data = quantcore::data::dataApi().fetchKchartDataFromDB(id, period, adjustment(mode), from, to, false, false);
    return data ? data : std::make_shared<stKchartFetchData>();
}

std::shared_ptr<stQuoteExt> CKDataMgr::get_quote(unsigned id) const {
    auto quote = quantcore::data::dataApi().fetchQuoteData(id);
    return quote ? quote : std::make_shared<stQuoteExt>();
}

void CKDataMgr::get_financial_data(unsigned id, const std::vector<eTitleID_T>& titles, std::vector<double>& out) const {
    auto values = quantcore::data::dataApi().fetchFinancialData(titles, id);
    // A null answer leaves out unchanged, so callers should pass a vector whose content is
    // acceptable in that case.
    if (values) out = *values;
}

void CKDataMgr::get_allocate_data(unsigned id, std::vector<stAllocate_T>& out) const {
    auto events = quantcore::data::dataApi().fetchAllocateData(id);
    if (events) out = *events;
}

void CKDataMgr::notify_fetch_k_data(unsigned id, eTimePeriod_T period, eDividedInfo_T mode, int64_t time, int count) {
    // The slots run in the calling thread before this returns.
    m_fetchKData(id, period, mode, time, count);
}

void CKDataMgr::clean_data(unsigned id) { CStkData::instance().clean(static_cast<int>(id)); }

void CKDataMgr::destroy() {
    const auto& api = quantcore::data::dataApi();
    std::map<unsigned, std::vector<Attended>> attended;
    {
        std::unique_lock lock(m_lock);
        // The records are taken out under the lock and released after it, so a callback waiting
        // for m_lock cannot block the release. A second call finds an empty map, which lets
        // destroy run both explicitly and from the destructor.
        attended.swap(m_attended);
        m_pull.disconnect();
    }
    for (const auto& [id, list] : attended)
        for (const Attended& a : list)
            if (api.attendDataRelease) api.attendDataRelease(a.id, a.kind, a.period);
}

void CKDataMgr::set_server() {
    // From here on a missing finance or quote list reads as 0 instead of causing a fetch, and
    // update_dynadata asks the m_fetchQuoteEx slots for the quote.
    m_server = true;
    CStkData::instance().set_server(true);
}

boost::signals2::connection CKDataMgr::attention_TreeChanged(const TreeChangedSlot& slot) {
    // The caller keeps the connection and ends it when the slot's target goes away.
    return m_treeChanged.connect(slot);
}

void CKDataMgr::send_signal_tree_changed() { m_treeChanged(); }

boost::signals2::connection CKDataMgr::subscribe_fetch_kdata_signal(const FetchKDataSlot& slot) {
    return m_fetchKData.connect(slot);
}

boost::signals2::connection CKDataMgr::subscribe_fetch_quote_ex_data(const FetchQuoteExSlot& slot) {
    return m_fetchQuoteEx.connect(slot);
}

// ---- FINANCE ------------------------------------------------------------------

void CKDataMgr::update_financial_data(unsigned id) {
    std::vector<double> values;
    get_financial_data(id, finance_columns(), values);
    std::vector<float> list;
    list.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        double v = values[i];
        // DBL_MAX stands for a missing value and becomes 0. Title 263 is divided by 1e9 to give
        // the seconds that index 0 later turns into a month: 1.7e18 is stored as 1.7e9. Positions
        // are kept, so the list lines up with finance_columns().
        if (v == DBL_MAX) v = 0;
        else if (i < finance_columns().size() && finance_columns()[i] == 263) v /= 1e9;
        list.push_back(static_cast<float>(v));
    }
    std::unique_lock lock(m_lock);
    m_finance[id] = std::move(list);
}

float CKDataMgr::get_financial_data(unsigned id, int index) {
    std::vector<float> list;
    // Copies the list under the shared lock, so the code below can use it while another thread
    // replaces the stored one.
    auto look = [&] {
        std::shared_lock lock(m_lock);
        auto it = m_finance.find(id);
        if (it == m_finance.end()) return false;
        list = it->second;
        return true;
    };
    if (!look()) {
        if (m_server) return 0;
        update_financial_data(id);
        // The second look finds what the update stored. That may be an empty list when the service
        // had no answer; it stays stored and reads as 0 until the next update.
        if (!look()) return 0;
    }
    if (list.empty()) return 0;
    // An index past the end reads the last column, and a negative one is treated as 0.
    if (index > kFinanceCount - 1) index = kFinanceCount - 1;
    if (index <= 0) {
        const float v = list[0];
        // Values up to one day of seconds count as no date, and the negated comparison also
        // rejects NaN.
        if (!(v > 86400)) return 0;
        std::time_t t = static_cast<std::time_t>(static_cast<int64_t>(v));
        std::tm tm{};
        if (!localtime_r(&t, &tm)) return 0;
        // Year and month as one number: 1.7e9 seconds fall in November 2023, so (123 + 1900) * 100
        // + 10 + 1 gives 202311.
        return static_cast<float>((tm.tm_year + 1900) * 100 + tm.tm_mon + 1);
    }
    return index < static_cast<int>(list.size()) ? list[index] : 0.0f;
}

// ---- DYNAINFO -----------------------------------------------------------------

int trading_minutes_elapsed(int m, const stExchangeInfo& x) {
    // Within a session the result is the length of the earlier sessions plus the offset into this
    // one. With sessions 570 to 690 and 780 to 900, each 120 long, minute 800 gives 120 + 20 =
    // 140. In a session crossing midnight from 1260 to 150, minute 1300 gives 40 and minute 60
    // gives 60 - 1260 + 1440 = 240.
    int sum = 0;
    for (int i = 0; i < stExchangeInfo::kMaxSessions; ++i) {
        const int begin = x.open_begin[i], end = x.open_end[i];
        if (!x.cross_day[i]) {
            if (begin <= m && m <= end) return sum + m - begin;
        } else {
            if (begin <= m && m <= 1440) return sum + m - begin;
            if (0 < m && m <= end) return sum + m - begin + 1440;
        }
        sum += x.open_length[i];
    }
    return sum;
}

std::vector<float> quote_value_list(const stQuoteExt& e, uint32_t scale, const stExchangeInfo& exchange,
                                    const std::function<float(int)>& finance) {
    const stQuote_T& q = e.quote;
    // A scale of 0 is replaced by 1 to avoid dividing by zero.
    const float s = static_cast<float>(scale ? scale : 1);
    auto price = [s](int32_t v) { return static_cast<float>(v) / s; };
    auto f64 = [](int64_t v) { return static_cast<float>(v); };
    // The position in v is the index that get_dynadata reads. Entries not assigned below, such as
    // 0 and 2, stay 0.
    std::vector<float> v(CKDataMgr::kDynaCount, 0.0f);
    std::uint16_t minute = 0;
    qvtime_to_min_index(&minute, q.time, q.time);
    // Counting starts at 1: the opening minute itself gives 1, and 30 minutes later gives 31.
    v[1] = 1.0f + static_cast<float>(trading_minutes_elapsed(minute >> 5, exchange));
    v[3] = price(q.last_close);
    v[4] = price(q.open);
    v[5] = price(q.high);
    v[6] = price(q.low);
    v[7] = price(q.last);
    v[8] = f64(q.volume);
    v[9] = static_cast<float>(q.last_volume);
    v[10] = f64(q.amount);
    v[11] = price(e.average_price);
    v[12] = price(e.change);
    v[13] = static_cast<float>(e.amplitude) / 10000;
    v[14] = static_cast<float>(e.change_rate) / 10000;
    // These three ratios arrive in ten-thousandths, so 250 becomes 0.025; entry 24 arrives in
    // hundredths.
    v[15] = static_cast<float>(e.entrust_ratio) / 10000;
    v[16] = f64(e.entrust_difference);
    const float f57 = finance(57);
    v[17] = f57 > 0 ? static_cast<float>(e.projected_volume) / f57 : 0.0f;
    v[18] = static_cast<float>(e.bid_volume_sum);
    v[19] = static_cast<float>(e.ask_volume_sum);
    // Summed in 64 bits, since five 32-bit prices can exceed the range of one. Raw bids 1000 to
    // 1004 sum to 5010, and 5010 / 5 / 100 gives 10.02.
    int64_t bids = 0, asks = 0;
    for (int i = 0; i < 5; ++i) {
        bids += q.buy_price[i];
        asks += q.sell_price[i];
    }
    v[20] = static_cast<float>(bids) / 5 / s;
    v[21] = static_cast<float>(asks) / 5 / s;
    v[22] = f64(q.in_volume);
    v[23] = f64(q.out_volume);
    v[24] = static_cast<float>(q.increase_speed) / 100;
    v[25] = f64(q.buy_volume[0]);
    v[26] = f64(q.buy_volume[1]);
    v[27] = f64(q.buy_volume[2]);
    v[28] = price(q.buy_price[0]);
    v[29] = price(q.buy_price[1]);
    v[30] = price(q.buy_price[2]);
    v[31] = f64(q.sell_volume[0]);
    v[32] = f64(q.sell_volume[1]);
    v[33] = f64(q.sell_volume[2]);
    v[34] = price(q.sell_price[0]);
    v[35] = price(q.sell_price[1]);
    v[36] = price(q.sell_price[2]);
    v[37] = f57;
    const float f33 = finance(33);
    // A finance value that is missing reads as 0; the test turns that, and negative values, into 0
    // instead of an infinite or misleading ratio. Entries 17, 40 and 41 follow the same rule.
    v[38] = f33 > 0 ? price(q.last) / f33 : 0.0f;
    v[39] = static_cast<float>(q.last_inout);
    const float f1 = finance(1), f7 = finance(7);
    v[40] = f1 > 0 ? f1 * price(q.last) : 0.0f;
    v[41] = f7 > 0 ? f7 * price(q.last) : 0.0f;
    v[42] = f64(q.buy_volume[3]);
    v[43] = f64(q.buy_volume[4]);
    v[44] = price(q.buy_price[3]);
    v[45] = price(q.buy_price[4]);
    v[46] = f64(q.sell_volume[3]);
    v[47] = f64(q.sell_volume[4]);
    v[48] = price(q.sell_price[3]);
    v[49] = price(q.sell_price[4]);
    v[50] = static_cast<float>(q.deal_count);
    v[51] = q.deal_count >= 1 ? f64(q.volume) / static_cast<float>(q.deal_count) : 0.0f;
    v[52] = price(e.limit_up);
    v[53] = price(e.limit_down);
    return v;
}

void CKDataMgr::update_dynadata(unsigned id) {
    stCommodity record;  // every field zero but the scale
    record.scale = 100;
    CCommodityMgr::instance().get_commodity(id, record);
    // Keeps the fetched quote alive while the raw pointer is in use; in server mode held stays
    // empty and the quote belongs to the slot that supplied it.
    std::shared_ptr<stQuoteExt> held;
    const stQuoteExt* quote = nullptr;
    if (m_server) {
        stQuoteExt* given = nullptr;
        m_fetchQuoteEx(id, &given);
        quote = given;
    } else {
        held = get_quote(id);
        quote = held.get();
    }
    // In server mode the pointer stays null when no slot fills it in; the list already stored is
    // then kept.
    if (!quote) return;
    exchange_info exchange;
    exchange_mgr::instance().get_exchange(record.exchange, exchange);
    // An answer for another id is dropped, leaving the stored list as it was.
    if (quote->quote.cid != id) return;
    // Computed before the lock is taken: the finance callback locks m_lock itself and may fetch,
    // so calling it under the exclusive lock would deadlock.
    auto list = quote_value_list(*quote, record.scale, exchange.info,
                                 [this, id](int k) { return get_financial_data(id, k); });
    std::unique_lock lock(m_lock);
    m_dyna[id] = std::move(list);
}

float CKDataMgr::get_dynadata(unsigned id, int index) {
    // The cast turns a negative index into a very large number, so one comparison rejects both
    // ends: -1 becomes 4294967295.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kDynaCount)) return 0;
    auto look = [&](float& out) {
        std::shared_lock lock(m_lock);
        auto it = m_dyna.find(id);
        if (it == m_dyna.end()) return false;
        out = index < static_cast<int>(it->second.size()) ? it->second[index] : 0.0f;
        return true;
    };
    float v = 0;
    // A held value is returned as it is, however old; fresh figures need a call of
    // update_dynadata.
    if (look(v)) return v;
    if (m_server) return 0;
    update_dynadata(id);
    // The update can end without storing a list, in which case the second look fails and the
    // result is 0.
    return look(v) ? v : 0.0f;
}
