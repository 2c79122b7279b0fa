// The response dispatch of the network IO manager: every answer and pushed
// frame goes to the data manager of its kind, then the manager's pull or
// push signal announces it with the eight-argument summary.

#include <cinttypes>
#include <cstdio>

#include "datahelpers/qvtime.h"
#include "feedgate/api/api_constants.h"
#include "feedgate/common/critical_section.h"
#include "feedgate/managers/deal_data_mgr.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/managers/market_monitor_mgr.h"
#include "feedgate/managers/min_data_mgr.h"
#include "feedgate/managers/pricestat_data_mgr.h"
#include "feedgate/managers/quote_data_mgr.h"
#include "feedgate/netio/background_jobs.h"
#include "feedgate/netio/dispatch_util.h"
#include "feedgate/netio/network_io_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/wire/wire_codec.h"
#include "qvutility.h"

namespace fw = feedgate::wire;
namespace nd = feedgate::netio;

namespace {

constexpr std::int64_t kPurgeInterval = 180;
constexpr std::int64_t kIdleSeconds = 1200;
constexpr std::int64_t kRankingInterval = 7200;
constexpr std::int64_t kCloudInterval = 600;
constexpr std::uint16_t kKindMask = 0x3FFF;

struct Summary {
    std::vector<std::uint32_t> ids;
    std::int32_t kind = 0;
    std::int32_t period = 0;
    std::int32_t rows = 0;
    std::uint64_t first = kOpenUpperBound;
    std::uint64_t last = kOpenUpperBound;
    std::int32_t count = 0;
    unsigned int number = 0;
};

void fire(signal8& signal, const Summary& s) {
    signal(s.ids, static_cast<eDataType_T>(s.kind), static_cast<eTimePeriod_T>(s.period), s.rows, s.first, s.last,
           s.count, s.number);
}

signal8& byFlag(CDataMgrBase& mgr, bool push) { return push ? mgr._push_signal : mgr._pull_signal; }

template <typename Items, typename TimeOf>
void setTimes(Summary& s, const Items& items, TimeOf time_of) {
    if (items.empty()) return;
    s.first = static_cast<std::uint64_t>(time_of(items.front()));
    s.last = static_cast<std::uint64_t>(time_of(items.back()));
}

template <typename Minute>
std::uint16_t minuteIndex(const Minute& m) {
    return static_cast<std::uint16_t>(m.index << 5 | m.offset);
}

// One request record of a fixed kind from the request body; false when the
// body is absent or too short.
template <typename T>
bool decodeRequest(const std::uint8_t* body, std::int32_t length, T& out) {
    if (!body || length <= 0) return false;
    feedgate::ByteReader in(body, static_cast<std::size_t>(length));
    return fw::Decode(in, out);
}

template <typename Body>
bool decodeBody(const std::uint8_t* body, std::size_t length, Body& out) {
    feedgate::ByteReader in(body, length);
    return fw::DecodeBody(in, out);
}

HistoryAnswer historyAnswer(const fw::HisBody& body) {
    HistoryAnswer a;
    a.header = body.head;
    a.bars.assign(body.items.begin(), body.items.end());
    return a;
}

std::string countLine(const char* what, int count) {
    char line[96];
    std::snprintf(line, sizeof line, "%s, count=%d\n", what, count);
    return line;
}

std::string sortLine(const char* what, int count, std::int64_t time) {
    char line[128];
    std::snprintf(line, sizeof line, "%s, count=%d %" PRId64 "\n", what, count, time);
    return line;
}

}  // namespace

void NetworkIOMgr::DispatchResponse(const stFrameHeader_T* req_header, const std::uint8_t* req_body,
                                    std::int32_t req_length, const std::string& text, const stFrameHeader_T* header,
                                    const std::uint8_t* body, std::int32_t length, bool from_push) {
    CTheCriticalSection::Owner guard(g_criticalsection);
    if (header && (header->type & fw::kFlagRealPush) && header->type != 0x4FFF) {
        DispatchRealPush(*header, body, text, req_body, req_length, length, from_push);
        return;
    }
    if (header && body && length > 0 && (header->type & fw::kFlagResponse)) {
        const auto size = static_cast<std::size_t>(length);
        const bool pushed = (header->type & fw::kFlagSubscriptionResponse) == fw::kFlagSubscriptionResponse;
        const std::uint16_t t = header->type & kKindMask;
        Summary s;
        try {
            switch (t) {
                case fw::kTypeMarketStatus:
                    nd::Trace(_network_io, countLine("DATA_MARKETSTATUS", header->record_number));
                    MarketStatusSteps(body, length, header->record_number);
                    break;
                case fw::kTypeQuoteList: {
                    std::vector<fw::QlReq> items;
                    if (req_header && req_body && req_length > 0 &&
                        !fw::DecodeRecords(fw::FrameView{*req_header, req_body, static_cast<std::size_t>(req_length)},
                                           items))
                        items.clear();
                    std::vector<stQuote_T> quotes;
                    if (!fw::DecodeRecords(fw::FrameView{*header, body, size}, quotes)) break;
                    nd::Trace(_network_io, countLine("DATA_QUOTE", header->record_number));
                    auto& mgr = CQuoteDataMgr::Instance();
                    mgr.OnQuoteAnswer(items.data(), static_cast<int>(items.size()), quotes.data(),
                                      static_cast<int>(quotes.size()), text, pushed);
                    s.count = header->record_number;
                    if (text.empty()) {
                        s.kind = DATATYPE_QUOTE;
                        for (const auto& q : quotes) s.ids.push_back(static_cast<std::uint32_t>(q.cid));
                    } else {
                        s.kind = DATATYPE_SORT;
                        s.ids.push_back(nd::TextId(text));
                    }
                    if (quotes.empty()) break;
                    if (text.empty()) fire(byFlag(mgr, pushed), s);
                    else fire(pushed ? mgr._sort_push_signal : mgr._sort_pull_signal, s);
                    break;
                }
                case fw::kTypeQuoteSort:
                case fw::kTypeShortQuoteSort: {
                    fw::QsReq key;
                    if (!decodeRequest(req_body, req_length, key)) break;
                    key.block_id -= fw::kWireBlockShift;
                    auto& mgr = CQuoteDataMgr::Instance();
                    if (t == fw::kTypeQuoteSort) {
                        fw::QsBody page;
                        if (!decodeBody(body, size, page)) break;
                        nd::Trace(_network_io, sortLine("DATA_QUOTESORT", page.head.count, page.head.time));
                        mgr.OnSortAnswer(key, page, pushed);
                        s.count = page.head.count;
                    } else {
                        fw::ShortQsBody page;
                        if (!decodeBody(body, size, page)) break;
                        nd::Trace(_network_io, sortLine("DATA_QUOTESORT", page.head.count, page.head.time));
                        mgr.OnShortSortAnswer(key, page, pushed);
                        s.count = page.head.count;
                    }
                    s.ids = {key.block_id};
                    s.kind = DATATYPE_SORT;
                    s.rows = key.rows;
                    if (s.count != 0) fire(pushed ? mgr._sort_push_signal : mgr._sort_pull_signal, s);
                    break;
                }
                case fw::kTypeMinute: {
                    fw::MinReq req;
                    fw::MinBody minutes;
                    if (!decodeRequest(req_body, req_length, req) || !decodeBody(body, size, minutes)) break;
                    nd::Trace(_network_io, countLine("DATA_MIN", minutes.head.count));
                    auto& mgr = CMinDataMgr::Instance();
                    mgr.OnMinData(minutes, req, pushed, text);
                    s.ids = {static_cast<std::uint32_t>(req.cid)};
                    s.kind = 4;
                    s.period = 11;
                    s.rows = req.rows;
                    const auto base = static_cast<qvtime>(minutes.head.end_time);
                    setTimes(s, minutes.items, [&](const fw::Min& m) { return minindex_to_qvtime(minuteIndex(m), base); });
                    s.count = minutes.head.count;
                    s.number = nd::TextNumber(text);
                    fire(byFlag(mgr, pushed), s);
                    break;
                }
                case fw::kTypeDeal: {
                    fw::DlReq req;
                    fw::DlBody deals;
                    if (!decodeRequest(req_body, req_length, req) || !decodeBody(body, size, deals)) break;
                    nd::Trace(_network_io, countLine("DATA_DEAL", deals.head.count));
                    auto& mgr = CDealDataMgr::Instance();
                    mgr.OnDealData(deals, req, pushed);
                    s.ids = {static_cast<std::uint32_t>(req.cid)};
                    s.kind = 5;
                    s.rows = req.rows;
                    setTimes(s, deals.items, [](const fw::Dl& d) { return d.time; });
                    s.count = deals.head.count;
                    fire(byFlag(mgr, pushed), s);
                    break;
                }
                case fw::kTypePriceStat: {
                    fw::PsReq req;
                    fw::PsBody stats;
                    if (!decodeRequest(req_body, req_length, req) || !decodeBody(body, size, stats)) break;
                    nd::Trace(_network_io, countLine("DATA_PRICESTAT", stats.head.count));
                    auto& mgr = CPriceStatDataMgr::Instance();
                    mgr.OnPriceStatData(stats, req, pushed);
                    s.ids = {static_cast<std::uint32_t>(req.cid)};
                    s.kind = 6;
                    s.count = stats.head.count;
                    fire(byFlag(mgr, pushed), s);
                    break;
                }
                case fw::kTypeHistory: {
                    fw::HisReq req;
                    fw::HisBody bars;
                    if (!decodeRequest(req_body, req_length, req) || !decodeBody(body, size, bars)) break;
                    nd::Trace(_network_io, countLine("DATA_HISTORY", bars.head.count));
                    auto& mgr = CHistoryDataMgr::Instance();
                    mgr.AddDataToBuffer(historyAnswer(bars), req, pushed);
                    s.ids = {static_cast<std::uint32_t>(req.cid)};
                    s.kind = 8;
                    s.period = nd::PlainPeriod(req.period);
                    s.rows = req.rows;
                    setTimes(s, bars.items, [](const fw::His& b) { return b.time; });
                    s.count = bars.head.count;
                    fire(byFlag(mgr, pushed), s);
                    break;
                }
                case fw::kTypeFullSort: {
                    fw::FsReq req;
                    fw::QsResp head;  // the first block's time and count
                    std::vector<fw::FsResp> groups;
                    if (!decodeRequest(req_body, req_length, req)) break;
                    {
                        feedgate::ByteReader in(body, size);
                        if (!fw::Decode(in, head)) break;
                    }
                    if (!fw::DecodeFullSortBlocks(fw::FrameView{*header, body, size}, groups)) break;
                    nd::Trace(_network_io, sortLine("DATA_FULLSORT", head.count, head.time));
                    const std::uint32_t block = req.block_id - fw::kWireBlockShift;
                    auto& mgr = CQuoteDataMgr::Instance();
                    mgr.OnFullSortAnswer(block, groups, header->record_number, pushed);
                    s.ids = {block};
                    s.kind = 9;
                    s.rows = req.rows;
                    s.count = head.count;
                    if (s.count != 0) fire(pushed ? mgr._fullsort_push_signal : mgr._fullsort_pull_signal, s);
                    break;
                }
                case fw::kTypeMarketMonitor: {
                    fw::MMReq req;
                    fw::MMBody events;
                    if (!decodeRequest(req_body, req_length, req) || !decodeBody(body, size, events)) break;
                    nd::Trace(_network_io, countLine("DATA_MARKETMONITOR", events.head.count));
                    auto& mgr = CMarketMonitorMgr::Instance();
                    mgr.OnMarketMonitorData(events, req, pushed);
                    s.ids = {0};
                    s.kind = 11;
                    s.rows = req.rows;
                    setTimes(s, events.items, [](const fw::MM& e) { return e.time; });
                    s.count = events.head.count;
                    s.number = nd::TextNumber(text);
                    fire(byFlag(mgr, pushed), s);
                    break;
                }
                case fw::kTypeHistoryMinute: {
                    if (pushed) break;  // a pushed history-minute answer has no use
                    fw::HisMinReq req;
                    fw::HisMinBody minutes;
                    if (!decodeRequest(req_body, req_length, req) || !decodeBody(body, size, minutes)) break;
                    nd::Trace(_network_io, countLine("DATA_HISMIN", minutes.head.count));
                    if (minutes.head.count == 0) break;
                    auto& mgr = CMinDataMgr::Instance();
                    mgr.OnHisMinData(minutes, static_cast<std::uint32_t>(req.cid), text);
                    s.ids = {static_cast<std::uint32_t>(req.cid)};
                    s.kind = 12;
                    s.period = 11;
                    s.rows = req.days;
                    const auto base = static_cast<qvtime>(minutes.head.time);
                    setTimes(s, minutes.items,
                             [&](const fw::HisMin& m) { return minindex_to_qvtime(minuteIndex(m), base); });
                    s.count = minutes.head.count;
                    s.number = nd::TextNumber(text);
                    fire(mgr._pull_signal, s);
                    break;
                }
                default:
                    break;  // 7, 0xC00C and unknown kinds are not applied
            }
        } catch (...) {
            // A manager's failure stays with the frame that caused it.
        }
    }
    PurgeIdleBuffers();
}

void NetworkIOMgr::DispatchRealPush(const stFrameHeader_T& header, const std::uint8_t* body, const std::string& text,
                                    const std::uint8_t* req_body, std::int32_t req_length, std::int32_t length,
                                    bool from_push) {
    CTheCriticalSection::Owner guard(g_criticalsection);
    if (body && length > 0) {
        const auto size = static_cast<std::size_t>(length);
        Summary s;
        try {
            switch (header.type) {
                case 0xC804: {
                    fw::MinBody minutes;
                    if (size < 4 || !decodeBody(body + 4, size - 4, minutes)) break;
                    const std::uint32_t id = nd::ReadU32(body);
                    nd::Trace(_network_io, countLine("DATA_MIN [REAL PUSH]", minutes.head.count));
                    auto& mgr = CMinDataMgr::Instance();
                    mgr.StoreMinData(id, minutes);
                    fw::MinReq req;
                    s.ids = {id};
                    s.kind = 4;
                    s.period = 11;
                    s.rows = decodeRequest(req_body, req_length, req) ? req.rows : minutes.head.count;
                    const auto base = static_cast<qvtime>(minutes.head.end_time);
                    setTimes(s, minutes.items, [&](const fw::Min& m) { return minindex_to_qvtime(minuteIndex(m), base); });
                    s.count = minutes.head.count;
                    s.number = nd::TextNumber(text);
                    fire(byFlag(mgr, from_push), s);
                    break;
                }
                case 0xC805: {
                    fw::DlBody deals;
                    if (size < 4 || !decodeBody(body + 4, size - 4, deals)) break;
                    const std::uint32_t id = nd::ReadU32(body);
                    nd::Trace(_network_io, countLine("DATA_DEAL [REAL PUSH]", deals.head.count));
                    auto& mgr = CDealDataMgr::Instance();
                    mgr.StoreDealData(id, deals);
                    s.ids = {id};
                    s.kind = 5;
                    setTimes(s, deals.items, [](const fw::Dl& d) { return d.time; });
                    s.count = deals.head.count;
                    fire(byFlag(mgr, from_push), s);
                    break;
                }
                case 0xC808: {
                    fw::HisBody bars;
                    if (size < 5 || !decodeBody(body + 5, size - 5, bars)) break;
                    const std::uint32_t id = nd::ReadU32(body);
                    const auto code = static_cast<std::int8_t>(body[4]);
                    nd::Trace(_network_io, countLine("DATA_HISTORY [REAL PUSH]", bars.head.count));
                    auto& mgr = CHistoryDataMgr::Instance();
                    mgr.StoreResponse(historyAnswer(bars), id, code);
                    s.ids = {id};
                    s.kind = 8;
                    s.period = nd::PlainPeriod(code);
                    setTimes(s, bars.items, [](const fw::His& b) { return b.time; });
                    s.count = bars.head.count;
                    fire(byFlag(mgr, from_push), s);
                    break;
                }
                case 0xC802: {
                    std::vector<stQuote_T> quotes;
                    if (!fw::DecodeRecords(fw::FrameView{header, body, size}, quotes)) break;
                    nd::Trace(_network_io, countLine("DATA_QUOTE [REAL PUSH]", header.record_number));
                    auto& mgr = CQuoteDataMgr::Instance();
                    mgr.SaveQuotes(quotes.data(), static_cast<int>(quotes.size()), text);
                    s.kind = DATATYPE_QUOTE;
                    for (const auto& q : quotes) s.ids.push_back(static_cast<std::uint32_t>(q.cid));
                    s.count = header.record_number;
                    if (!quotes.empty() && text.empty()) fire(byFlag(mgr, from_push), s);
                    break;
                }
                default:
                    break;
            }
        } catch (...) {
        }
    }
    PurgeIdleBuffers();
}

void NetworkIOMgr::MarketStatusSteps(const std::uint8_t* body, std::int32_t length, std::uint16_t record_number) {
    // The refreshes talk to web services and databases: they run on the
    // background worker, never here under g_criticalsection. The throttle
    // times are taken when the job is filed.
    const std::int64_t now = Now();
    _background->Post("CheckCustomCommodityUpdate", _jobs.checkCustomCommodityUpdate);
    if (now - _last_ranking > kRankingInterval) {
        _last_ranking = now;
        _background->Post("UpdateIndexRankingData", _jobs.updateIndexRanking);
    }
    if (now - _last_cloud > kCloudInterval) {
        _last_cloud = now;
        _background->Post("UpdateCloudSelectStock", _jobs.updateCloud);
    }

    std::vector<fw::Ms> records;
    fw::FrameView view;
    view.header.record_number = record_number;
    view.payload = body;
    view.payload_size = static_cast<std::size_t>(length);
    if (!fw::DecodeRecords(view, records)) return;
    auto& statics = CStaticDataMgr::Instance();
    for (const fw::Ms& ms : records) {
        const auto time = static_cast<std::uint64_t>(ms.time);
        if (!(time > kUnsetTime && time < kOpenUpperBound)) continue;
        const stMarketStatus_T stored = statics.ReadMarketStatus(ms.market_id);
        if (stored.market_status == ms.market_status && stored.time == ms.time) continue;
        _network_io.SetMarketStatus(ms.market_id, ms.market_status);
        if (stored.market_status == 0 && ms.market_status == 2) {
            const auto day = static_cast<std::uint32_t>(time / 1000000000ULL);
            auto cleared = _market_clear_days.find(ms.market_id);
            if (cleared == _market_clear_days.end() || cleared->second != day) {
                ClearMarketData(ms.market_id);
                statics.FireEventNotice(NOTICE_MARKET_NEWDAY, ms.market_id, nullptr, std::string(), 0);
                _market_clear_days[ms.market_id] = day;
                g_write_log(false, ".di.log", "market clear!\r\n");
            }
        }
        statics.SetMarketStatus(ms.market_id, ms.time, ms.market_status);
    }
}

void NetworkIOMgr::ClearMarketData(std::uint16_t market) {
    CDealDataMgr::Instance().ClearMarket(market);
    CMinDataMgr::Instance().ClearMarket(market);
    CPriceStatDataMgr::Instance().ClearMarket(market);
    CQuoteDataMgr::Instance().ClearMarket(market);
    CMarketMonitorMgr::Instance().ClearMarketData(market);
}

void NetworkIOMgr::PurgeIdleBuffers() {
    const std::int64_t now = Now();
    if (now - _last_purge <= kPurgeInterval) return;
    const qvtime cut = time_t_to_qvtime(now - kIdleSeconds);
    CDealDataMgr::Instance().ReleaseIdle(cut);
    CHistoryDataMgr::Instance().ReleaseIdleData(cut);
    CMinDataMgr::Instance().ReleaseIdle(cut);
    CPriceStatDataMgr::Instance().ReleaseIdle(cut);
    _last_purge = now;
}
