// The response dispatch of the network IO manager: every answer and pushed
// frame goes to the data manager of its kind, then the manager's pull or
// push signal announces it with the eight-argument summary.

#include <cinttypes>
#include <cstdio>

#include "datahelpers/qvtime.h"
#include "feedgate/api/api_constants.h"
#include "feedgate/api/enums.h"
#include "feedgate/api/fault_report.h"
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

// Compared with a strict "greater than", as are the two refresh intervals below: 180 s after the
// last purge nothing happens, 181 s after it the next one runs.
constexpr std::int64_t kPurgeInterval = 180;
constexpr std::int64_t kIdleSeconds = 1200;
constexpr std::int64_t kRankingInterval = 7200;
constexpr std::int64_t kCloudInterval = 600;
// Clears the top two bits, which carry the answer and subscription flags: 0xC00C becomes 0x000C.
constexpr std::uint16_t kKindMask = 0x3FFF;

// Collects the eight signal arguments. A handler sets only what its kind has; the rest keep these
// defaults, so a kind without times reports kOpenUpperBound at both ends.
struct Summary {
    std::vector<std::uint32_t> ids;
    std::int32_t kind = 0;
    std::int32_t period = 0;
    // The number of rows the request asked for, while count below is the number the answer says it
    // brings.
    std::int32_t rows = 0;
    std::uint64_t first = kOpenUpperBound;
    std::uint64_t last = kOpenUpperBound;
    std::int32_t count = 0;
    unsigned int number = 0;
};

// The argument order is the signal's contract with its listeners. The handlers call this while
// g_criticalsection is held, so a slow slot delays the following frames.
void fire(signal8& signal, const Summary& s) {
    signal(s.ids, static_cast<eDataType_T>(s.kind), static_cast<eTimePeriod_T>(s.period), s.rows, s.first, s.last,
           s.count, s.number);
}

signal8& byFlag(CDataMgrBase& mgr, bool push) { return push ? mgr._push_signal : mgr._pull_signal; }

// Takes the first and last items as they stand, without sorting, so the span is only as ordered as
// the answer. With no items both ends keep their open default.
template <typename Items, typename TimeOf>
void setTimes(Summary& s, const Items& items, TimeOf time_of) {
    if (items.empty()) return;
    s.first = static_cast<std::uint64_t>(time_of(items.front()));
    s.last = static_cast<std::uint64_t>(time_of(items.back()));
}

// Offset fills the low five bits and index the bits above: index 3 with offset 4 gives 3 x 32 + 4
// = 100.
template <typename Minute>
std::uint16_t minuteIndex(const Minute& m) {
    return static_cast<std::uint16_t>(m.index << 5 | m.offset);
}

// One request record of a fixed kind from the request body; false when the
// body is absent or too short.
template <typename T>
bool decodeRequest(const std::uint8_t* body, std::int32_t length, T& out) {
    // The sign is tested before the cast, since a negative length would turn into a huge unsigned
    // size.
    if (!body || length <= 0) return false;
    feedgate::ByteReader in(body, static_cast<std::size_t>(length));
    return fw::Decode(in, out);
}

// Does not test for a null body: the dispatchers call a handler only with a body and a positive
// length.
template <typename Body>
bool decodeBody(const std::uint8_t* body, std::size_t length, Body& out) {
    feedgate::ByteReader in(body, length);
    return fw::DecodeBody(in, out);
}

// Copies the bars into the manager's own answer type, so the result does not depend on the decoded
// body.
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

// A frame type carrying the real-push bit that is not a real push.
constexpr std::uint16_t kNotRealPush = 0x4FFF;

// One answer or pushed frame on its way to its kind's handler.
struct Answer {
    // The references and pointers in this record are borrowed from the dispatch call; a handler
    // must copy whatever has to outlive it.
    NetworkIOMgr& owner;
    const char* name;  // the kind's trace name, "DATA_DEAL"
    // Null for real pushes, and for other frames that come without a request.
    const stFrameHeader_T* req_header;
    const std::uint8_t* req_body;
    std::int32_t req_length;
    const std::string& text;
    const stFrameHeader_T& header;
    const std::uint8_t* body;
    std::size_t size;
    // Selects the push signals when true and the pull signals when false.
    bool pushed;
    // Labels the fault reports of this frame, for example "wire answer DATA_DEAL".
    std::string what() const { return std::string("wire answer ") + name; }
    void trace(const std::string& line) const { nd::Trace(owner._network_io, line); }
};

using AnswerHandler = void (*)(const Answer&);

// One row per data kind: the frame type (without the answer and
// subscription flags), the trace name and the handler.
struct AnswerKind {
    // Compared for equality: the answer table is searched with the masked type, the real-push
    // table with the whole one.
    std::uint16_t type;
    const char* name;
    AnswerHandler apply;
};

// The request record of an answer. An answer of these kinds always has its
// request; one without, or with a request that does not decode, is dropped
// with a report.
template <typename T>
bool requestOf(const Answer& a, T& out) {
    if (!a.req_body || a.req_length <= 0) {
        fgapi::reportFault(a.what(), "answer without its request");
        return false;
    }
    return fgapi::decodeOrReport(a.what(), "request record refused",
                                 [&] { return decodeRequest(a.req_body, a.req_length, out); });
}

// The answer's body (head and records) from `offset` on.
template <typename Body>
bool bodyOf(const Answer& a, Body& out, std::size_t offset = 0) {
    // Must come before the subtraction below: with size 3 and offset 4 the unsigned difference
    // would wrap to a huge length. Success also tells the caller that the prefix bytes can be
    // read.
    if (a.size < offset) {
        fgapi::reportFault(a.what(), "shorter than its commodity prefix");
        return false;
    }
    return fgapi::decodeOrReport(a.what(), "body refused",
                                 [&] { return decodeBody(a.body + offset, a.size - offset, out); });
}

// For kinds whose records have no head of their own; the header goes along because it carries the
// record count.
template <typename T>
bool recordsOf(const Answer& a, std::vector<T>& out) {
    return fgapi::decodeOrReport(a.what(), "records refused", [&] {
        return fw::DecodeRecords(fw::FrameView{a.header, a.body, a.size}, out);
    });
}

// ---- Answers to requests ------------------------------------------------

void applyMarketStatus(const Answer& a) {
    // This kind has no summary signal; what listeners hear comes from the notices fired in
    // MarketStatusSteps.
    a.trace(countLine(a.name, a.header.record_number));
    a.owner.MarketStatusSteps(a.body, static_cast<std::int32_t>(a.size), a.header.record_number);
}

void applyQuoteList(const Answer& a) {
    // The request names the ids asked for; an answer without it is still
    // stored (the ids come with the quotes).
    std::vector<fw::QlReq> items;
    if (a.req_header && a.req_body && a.req_length > 0 &&
        !fgapi::decodeOrReport(a.what(), "request records refused", [&] {
            return fw::DecodeRecords(
                fw::FrameView{*a.req_header, a.req_body, static_cast<std::size_t>(a.req_length)}, items);
        }))
        items.clear();
    // Unlike a refused request, refused quotes end the handling: nothing is stored and nothing is
    // announced.
    std::vector<stQuote_T> quotes;
    if (!recordsOf(a, quotes)) return;
    a.trace(countLine(a.name, a.header.record_number));
    auto& mgr = CQuoteDataMgr::Instance();
    // Runs even when the answer holds no quotes, so the manager still learns of it; only the
    // signal further down depends on there being quotes.
    mgr.OnQuoteAnswer(items.data(), static_cast<int>(items.size()), quotes.data(), static_cast<int>(quotes.size()),
                      a.text, a.pushed);
    Summary s;
    s.count = a.header.record_number;
    // An empty text means a plain list, announced by its commodity ids. Otherwise the text holds a
    // group's id, and the group is announced as a sorted list on the sort signals.
    if (a.text.empty()) {
        s.kind = DATATYPE_QUOTE;
        for (const auto& q : quotes) s.ids.push_back(static_cast<std::uint32_t>(q.cid));
    } else {
        s.kind = DATATYPE_SORT;
        s.ids.push_back(nd::TextId(a.text));
    }
    if (quotes.empty()) return;
    if (a.text.empty()) fire(byFlag(mgr, a.pushed), s);
    else fire(a.pushed ? mgr._sort_push_signal : mgr._sort_pull_signal, s);
}

// Long and short pages differ only in the page type and in the manager method that stores it, so
// both are parameters and the steps are shared.
template <typename Page>
void applySortPage(const Answer& a, void (CQuoteDataMgr::*store)(const SortPageKey&, const Page&, bool)) {
    fw::QsReq key;
    Page page;
    if (!requestOf(a, key) || !bodyOf(a, page)) return;
    // The shift is taken off before the key is used, so the manager and the signal both see the
    // plain block id.
    key.block_id -= fw::kWireBlockShift;
    a.trace(sortLine(a.name, page.head.count, page.head.time));
    auto& mgr = CQuoteDataMgr::Instance();
    (mgr.*store)(key, page, a.pushed);
    Summary s;
    s.count = page.head.count;
    s.ids = {key.block_id};
    s.kind = DATATYPE_SORT;
    s.rows = key.rows;
    // An empty page is stored but not announced.
    if (s.count != 0) fire(a.pushed ? mgr._sort_push_signal : mgr._sort_pull_signal, s);
}

void applyQuoteSort(const Answer& a) { applySortPage<fw::QsBody>(a, &CQuoteDataMgr::OnSortAnswer); }
void applyShortQuoteSort(const Answer& a) { applySortPage<fw::ShortQsBody>(a, &CQuoteDataMgr::OnShortSortAnswer); }

void applyMinute(const Answer& a) {
    fw::MinReq req;
    fw::MinBody minutes;
    // Both parts must decode before the manager is touched, so a refused frame leaves its buffers
    // as they were.
    if (!requestOf(a, req) || !bodyOf(a, minutes)) return;
    a.trace(countLine(a.name, minutes.head.count));
    auto& mgr = CMinDataMgr::Instance();
    // Stored before the signal is fired, so a listener that reads the manager from its slot finds
    // the new minutes. The other handlers keep the same order.
    mgr.OnMinData(minutes, req, a.pushed, a.text);
    Summary s;
    s.ids = {static_cast<std::uint32_t>(req.cid)};
    s.kind = DATATYPE_MINUTE;
    s.period = PERIOD_TIMESHARE;
    s.rows = req.rows;
    // The items carry only a packed minute index; the head's end time is the base from which each
    // full time is worked out.
    const auto base = static_cast<qvtime>(minutes.head.end_time);
    setTimes(s, minutes.items, [&](const fw::Min& m) { return minindex_to_qvtime(minuteIndex(m), base); });
    s.count = minutes.head.count;
    s.number = nd::TextNumber(a.text);
    // Fired for an empty answer too, with count 0 and an open time span, unlike the sort pages.
    fire(byFlag(mgr, a.pushed), s);
}

void applyDeal(const Answer& a) {
    fw::DlReq req;
    fw::DlBody deals;
    if (!requestOf(a, req) || !bodyOf(a, deals)) return;
    a.trace(countLine(a.name, deals.head.count));
    auto& mgr = CDealDataMgr::Instance();
    mgr.OnDealData(deals, req, a.pushed);
    Summary s;
    s.ids = {static_cast<std::uint32_t>(req.cid)};
    s.kind = DATATYPE_DEAL;
    s.rows = req.rows;
    // Deals carry their own full time, so no base time is needed here.
    setTimes(s, deals.items, [](const fw::Dl& d) { return d.time; });
    s.count = deals.head.count;
    fire(byFlag(mgr, a.pushed), s);
}

void applyPriceStat(const Answer& a) {
    fw::PsReq req;
    fw::PsBody stats;
    if (!requestOf(a, req) || !bodyOf(a, stats)) return;
    a.trace(countLine(a.name, stats.head.count));
    auto& mgr = CPriceStatDataMgr::Instance();
    mgr.OnPriceStatData(stats, req, a.pushed);
    // Price statistics have no time order to report: the time span stays open, and rows stays 0.
    Summary s;
    s.ids = {static_cast<std::uint32_t>(req.cid)};
    s.kind = DATATYPE_PRICESTAT;
    s.count = stats.head.count;
    fire(byFlag(mgr, a.pushed), s);
}

void applyHistory(const Answer& a) {
    fw::HisReq req;
    fw::HisBody bars;
    if (!requestOf(a, req) || !bodyOf(a, bars)) return;
    a.trace(countLine(a.name, bars.head.count));
    auto& mgr = CHistoryDataMgr::Instance();
    mgr.AddDataToBuffer(historyAnswer(bars), req, a.pushed);
    Summary s;
    s.ids = {static_cast<std::uint32_t>(req.cid)};
    s.kind = DATATYPE_HISTORY;
    // The request's period code is converted to the plain period, the same conversion
    // NotifyFetchData uses, so success and failure name a period alike.
    s.period = nd::PlainPeriod(req.period);
    s.rows = req.rows;
    setTimes(s, bars.items, [](const fw::His& b) { return b.time; });
    s.count = bars.head.count;
    fire(byFlag(mgr, a.pushed), s);
}

void applyFullSort(const Answer& a) {
    fw::FsReq req;
    fw::QsResp head;  // the first block's time and count
    std::vector<fw::FsResp> groups;
    if (!requestOf(a, req)) return;
    // The payload is read twice: here only for the first block's head, which supplies the count
    // and time to report, and below for the blocks themselves.
    if (!fgapi::decodeOrReport(a.what(), "block head refused", [&] {
            feedgate::ByteReader in(a.body, a.size);
            return fw::Decode(in, head);
        }))
        return;
    if (!fgapi::decodeOrReport(a.what(), "blocks refused", [&] {
            return fw::DecodeFullSortBlocks(fw::FrameView{a.header, a.body, a.size}, groups);
        }))
        return;
    a.trace(sortLine(a.name, head.count, head.time));
    const std::uint32_t block = req.block_id - fw::kWireBlockShift;
    auto& mgr = CQuoteDataMgr::Instance();
    mgr.OnFullSortAnswer(block, groups, a.header.record_number, a.pushed);
    Summary s;
    s.ids = {block};
    s.kind = DATATYPE_FULLSORT;
    s.rows = req.rows;
    // This is the first block's count, not a sum over the blocks, and it decides whether a signal
    // is fired.
    s.count = head.count;
    if (s.count != 0) fire(a.pushed ? mgr._fullsort_push_signal : mgr._fullsort_pull_signal, s);
}

void applyMarketMonitor(const Answer& a) {
    fw::MMReq req;
    fw::MMBody events;
    if (!requestOf(a, req) || !bodyOf(a, events)) return;
    a.trace(countLine(a.name, events.head.count));
    auto& mgr = CMarketMonitorMgr::Instance();
    mgr.OnMarketMonitorData(events, req, a.pushed);
    Summary s;
    // Monitor events are not tied to one requested commodity, so a single 0 stands in the id list.
    s.ids = {0};
    s.kind = DATATYPE_MARKETMONITOR;
    s.rows = req.rows;
    setTimes(s, events.items, [](const fw::MM& e) { return e.time; });
    s.count = events.head.count;
    s.number = nd::TextNumber(a.text);
    fire(byFlag(mgr, a.pushed), s);
}

void applyHistoryMinute(const Answer& a) {
    if (a.pushed) return;  // a pushed history-minute answer has no use
    fw::HisMinReq req;
    fw::HisMinBody minutes;
    if (!requestOf(a, req) || !bodyOf(a, minutes)) return;
    a.trace(countLine(a.name, minutes.head.count));
    // An empty answer ends here, neither stored nor announced, whereas applyMinute announces one.
    if (minutes.head.count == 0) return;
    auto& mgr = CMinDataMgr::Instance();
    mgr.OnHisMinData(minutes, static_cast<std::uint32_t>(req.cid), a.text);
    Summary s;
    s.ids = {static_cast<std::uint32_t>(req.cid)};
    s.kind = DATATYPE_HISTORYMINUTE;
    s.period = PERIOD_TIMESHARE;
    // This request counts in days, so rows holds days and not minutes.
    s.rows = req.days;
    const auto base = static_cast<qvtime>(minutes.head.time);
    setTimes(s, minutes.items, [&](const fw::HisMin& m) { return minindex_to_qvtime(minuteIndex(m), base); });
    s.count = minutes.head.count;
    s.number = nd::TextNumber(a.text);
    // No choice by flag is needed, since pushed answers left at the top.
    fire(mgr._pull_signal, s);
}

// Kinds 7, 0xC00C and unknown kinds are not applied.
constexpr AnswerKind kAnswerKinds[] = {
    {fw::kTypeMarketStatus, "DATA_MARKETSTATUS", applyMarketStatus},
    {fw::kTypeQuoteList, "DATA_QUOTE", applyQuoteList},
    {fw::kTypeQuoteSort, "DATA_QUOTESORT", applyQuoteSort},
    {fw::kTypeShortQuoteSort, "DATA_QUOTESORT", applyShortQuoteSort},
    {fw::kTypeMinute, "DATA_MIN", applyMinute},
    {fw::kTypeDeal, "DATA_DEAL", applyDeal},
    {fw::kTypePriceStat, "DATA_PRICESTAT", applyPriceStat},
    {fw::kTypeHistory, "DATA_HISTORY", applyHistory},
    {fw::kTypeFullSort, "DATA_FULLSORT", applyFullSort},
    {fw::kTypeMarketMonitor, "DATA_MARKETMONITOR", applyMarketMonitor},
    {fw::kTypeHistoryMinute, "DATA_HISMIN", applyHistoryMinute},
};

// ---- Real pushes: the commodity id (and for K-lines the period code)
// precede the body ----------------------------------------------------------

void applyMinutePush(const Answer& a) {
    fw::MinBody minutes;
    // The four bytes skipped are the commodity id. It is read only after this check has shown that
    // they are there.
    if (!bodyOf(a, minutes, 4)) return;
    const std::uint32_t id = nd::ReadU32(a.body);
    a.trace(countLine(a.name, minutes.head.count));
    auto& mgr = CMinDataMgr::Instance();
    mgr.StoreMinData(id, minutes);
    fw::MinReq req;
    Summary s;
    s.ids = {id};
    s.kind = DATATYPE_MINUTE;
    s.period = PERIOD_TIMESHARE;
    // A real push may come without a request; the number of minutes delivered then stands in for
    // the number asked for.
    s.rows = decodeRequest(a.req_body, a.req_length, req) ? req.rows : minutes.head.count;
    const auto base = static_cast<qvtime>(minutes.head.end_time);
    setTimes(s, minutes.items, [&](const fw::Min& m) { return minindex_to_qvtime(minuteIndex(m), base); });
    s.count = minutes.head.count;
    s.number = nd::TextNumber(a.text);
    fire(byFlag(mgr, a.pushed), s);
}

void applyDealPush(const Answer& a) {
    fw::DlBody deals;
    if (!bodyOf(a, deals, 4)) return;
    const std::uint32_t id = nd::ReadU32(a.body);
    a.trace(countLine(a.name, deals.head.count));
    auto& mgr = CDealDataMgr::Instance();
    // The id comes from the frame itself, so the deals are stored without a request record, and
    // rows stays 0 in the summary.
    mgr.StoreDealData(id, deals);
    Summary s;
    s.ids = {id};
    s.kind = DATATYPE_DEAL;
    setTimes(s, deals.items, [](const fw::Dl& d) { return d.time; });
    s.count = deals.head.count;
    fire(byFlag(mgr, a.pushed), s);
}

void applyHistoryPush(const Answer& a) {
    fw::HisBody bars;
    // Four bytes of commodity id and one byte of period code come first, so the bars start at byte
    // 5.
    if (!bodyOf(a, bars, 5)) return;
    const std::uint32_t id = nd::ReadU32(a.body);
    const auto code = static_cast<std::int8_t>(a.body[4]);
    a.trace(countLine(a.name, bars.head.count));
    auto& mgr = CHistoryDataMgr::Instance();
    mgr.StoreResponse(historyAnswer(bars), id, code);
    Summary s;
    s.ids = {id};
    s.kind = DATATYPE_HISTORY;
    s.period = nd::PlainPeriod(code);
    setTimes(s, bars.items, [](const fw::His& b) { return b.time; });
    s.count = bars.head.count;
    fire(byFlag(mgr, a.pushed), s);
}

void applyQuotePush(const Answer& a) {
    std::vector<stQuote_T> quotes;
    if (!recordsOf(a, quotes)) return;
    a.trace(countLine(a.name, a.header.record_number));
    auto& mgr = CQuoteDataMgr::Instance();
    // A group's list listens for its own block only: the answer to the
    // group's request and every later push of its members tell the group,
    // as the pulled answers of its other members do, so that an open group
    // of pushed commodities shows their prices as they change.
    Summary group;
    // Shared by both paths below. The count is that of the whole frame, not of the group's own
    // members in it.
    group.kind = DATATYPE_SORT;
    group.count = a.header.record_number;
    signal8& groupSignal = a.pushed ? mgr._sort_push_signal : mgr._sort_pull_signal;
    // A text names the group that asked: the quotes are saved for it and the group alone is told,
    // without a quote signal.
    if (!a.text.empty()) {
        mgr.SaveQuotes(quotes.data(), static_cast<int>(quotes.size()), a.text);
        group.ids.push_back(nd::TextId(a.text));
        if (!quotes.empty()) fire(groupSignal, group);
        return;
    }
    // Returns the groups to be told of these quotes. With groups 7 and 9, the frame causes one
    // quote signal and then two sort signals, one for each group.
    const auto groups = mgr.SavePushedQuotes(quotes.data(), static_cast<int>(quotes.size()));
    Summary s;
    s.kind = DATATYPE_QUOTE;
    for (const auto& q : quotes) s.ids.push_back(static_cast<std::uint32_t>(q.cid));
    s.count = a.header.record_number;
    if (quotes.empty()) return;
    fire(byFlag(mgr, a.pushed), s);
    for (const std::uint32_t told : groups) {
        group.ids = {told};
        fire(groupSignal, group);
    }
}

// Real-push frame types are matched whole (answer flag included).
constexpr AnswerKind kRealPushKinds[] = {
    {fw::kFlagResponse | fw::kTypePushMinute, "DATA_MIN [REAL PUSH]", applyMinutePush},
    {fw::kFlagResponse | fw::kTypePushDeal, "DATA_DEAL [REAL PUSH]", applyDealPush},
    {fw::kFlagResponse | fw::kTypePushHistory, "DATA_HISTORY [REAL PUSH]", applyHistoryPush},
    {fw::kFlagResponse | fw::kTypePushQuoteList, "DATA_QUOTE [REAL PUSH]", applyQuotePush},
};

// Runs the handler of `type`'s row; a manager's failure stays with the
// frame that caused it and is reported.
template <std::size_t N>
void applyKind(const AnswerKind (&kinds)[N], std::uint16_t type, NetworkIOMgr& owner,
               const stFrameHeader_T* req_header, const std::uint8_t* req_body, std::int32_t req_length,
               const std::string& text, const stFrameHeader_T& header, const std::uint8_t* body, std::size_t size,
               bool pushed) {
    // The first matching row handles the frame and ends the search; a type without a row is
    // dropped silently.
    for (const AnswerKind& kind : kinds) {
        if (kind.type != type) continue;
        const Answer answer{owner, kind.name, req_header, req_body, req_length, text, header, body, size, pushed};
        // The summary signals are fired inside the handler, so an exception from a listener's slot
        // is caught here as well, and the dispatch goes on to the purge.
        try {
            kind.apply(answer);
        } catch (...) {
            fgapi::reportDropped(answer.what());
        }
        return;
    }
}

}  // namespace

void NetworkIOMgr::DispatchResponse(const stFrameHeader_T* req_header, const std::uint8_t* req_body,
                                    std::int32_t req_length, const std::string& text, const stFrameHeader_T* header,
                                    const std::uint8_t* body, std::int32_t length, bool from_push) {
    CTheCriticalSection::Owner guard(g_criticalsection);
    // Tested first because real pushes have a layout and a table of their own. That path purges by
    // itself, hence the return.
    if (header && (header->type & fw::kFlagRealPush) && header->type != kNotRealPush) {
        DispatchRealPush(*header, body, text, req_body, req_length, length, from_push);
        return;
    }
    if (header && body && length > 0 && (header->type & fw::kFlagResponse)) {
        // Both bits must be set, so the comparison is with the whole mask. The from_push argument
        // plays no part for these frames.
        const bool pushed = (header->type & fw::kFlagSubscriptionResponse) == fw::kFlagSubscriptionResponse;
        applyKind(kAnswerKinds, header->type & kKindMask, *this, req_header, req_body, req_length, text, *header,
                  body, static_cast<std::size_t>(length), pushed);
    }
    // Reached even for a frame that was dropped or had no header: arriving frames are what drives
    // the purge.
    PurgeIdleBuffers();
}

void NetworkIOMgr::DispatchRealPush(const stFrameHeader_T& header, const std::uint8_t* body, const std::string& text,
                                    const std::uint8_t* req_body, std::int32_t req_length, std::int32_t length,
                                    bool from_push) {
    // DispatchResponse already holds this lock on the same thread, so the lock must be re-entrant.
    // Taking it here covers direct callers too.
    CTheCriticalSection::Owner guard(g_criticalsection);
    // The type goes in unmasked, to match the real-push table, and the request header is given as
    // null. Which signal is fired follows from_push.
    if (body && length > 0)
        applyKind(kRealPushKinds, header.type, *this, nullptr, req_body, req_length, text, header, body,
                  static_cast<std::size_t>(length), from_push);
    PurgeIdleBuffers();
}

// Takes no lock itself although it changes the throttle times and the clear days, so the caller
// must hold g_criticalsection, as the dispatch does.
void NetworkIOMgr::MarketStatusSteps(const std::uint8_t* body, std::int32_t length, std::uint16_t record_number) {
    // The refreshes talk to web services and databases: they run on the
    // background worker, never here under g_criticalsection. The throttle
    // times are taken when the job is filed.
    const std::int64_t now = Now();
    // Filed before the records are decoded, so even an answer whose records are refused drives the
    // refreshes.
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
    // The decoder works on a frame view, so one is put together from the parts; of its header only
    // the record count is filled in. The length must not be negative, as it is cast to an unsigned
    // size.
    fw::FrameView view;
    view.header.record_number = record_number;
    view.payload = body;
    view.payload_size = static_cast<std::size_t>(length);
    if (!fgapi::decodeOrReport("wire answer DATA_MARKETSTATUS", "records refused",
                               [&] { return fw::DecodeRecords(view, records); }))
        return;
    auto& statics = CStaticDataMgr::Instance();
    for (const fw::Ms& ms : records) {
        // The packed record's fields are copied out first: in a vector of
        // 11-byte records every other market id sits at an odd address, and
        // the maps below take their keys by reference.
        const std::uint16_t market = ms.market_id;
        const std::int64_t heard = ms.time;
        const std::uint8_t status = ms.market_status;
        const auto time = static_cast<std::uint64_t>(heard);
        // A record whose time is unset or open says nothing about the market and is skipped before
        // any state changes.
        if (!(time > kUnsetTime && time < kOpenUpperBound)) continue;
        // Read before the new status is stored at the end of the loop, because the tests for a new
        // day compare the old status with the new one.
        const stMarketStatus_T stored = statics.ReadMarketStatus(market);
        // A repeat of both status and time changes nothing; the same status with another time
        // still goes on and updates the stored time.
        if (stored.market_status == status && stored.time == heard) continue;
        _network_io.SetMarketStatus(market, status);
        // The division drops the nine lowest digits, the time of day, and leaves the day as one
        // number, so a later day compares greater.
        const auto day = static_cast<std::uint32_t>(time / 1000000000ULL);
        // A market heard before its open on a later day than it was last
        // heard on (a server restarted for the new day) has begun that day
        // already: its pre-open shows no trade of the day before.
        const bool preOpenOfLaterDay = stored.market_status != 255 && status == 0 &&
                                       day > static_cast<std::uint64_t>(stored.time) / 1000000000ULL;
        // Both conditions can come true on one day. If the pre-open with status 0 has cleared the
        // market, the later step from 0 to 2 finds the same day in the map and clears nothing
        // again.
        if ((stored.market_status == 0 && status == 2) || preOpenOfLaterDay) {
            auto cleared = _market_clear_days.find(market);
            if (cleared == _market_clear_days.end() || cleared->second != day) {
                // Cleared before the notice, so a listener that reads the market's data on hearing
                // of the new day does not get the old day's rows.
                ClearMarketData(market);
                statics.FireEventNotice(NOTICE_MARKET_NEWDAY, market, nullptr, std::string(), 0);
                // Noted only after the clear and the notice have returned; if either throws, the
                // day stays open for another clear.
                _market_clear_days[market] = day;
                g_write_log(false, ".di.log", "market clear!\r\n");
            }
        }
        // Stored last: an earlier store would make the old status and day unavailable to a frame
        // handled again after a failure.
        statics.SetMarketStatus(market, heard, status);
    }
}

// The K-line buffers of CHistoryDataMgr are not among those cleared, so bars already held stay
// across the change of day.
void NetworkIOMgr::ClearMarketData(std::uint16_t market) {
    CDealDataMgr::Instance().ClearMarket(market);
    CMinDataMgr::Instance().ClearMarket(market);
    CPriceStatDataMgr::Instance().ClearMarket(market);
    CQuoteDataMgr::Instance().ClearMarket(market);
    CMarketMonitorMgr::Instance().ClearMarketData(market);
}

// There is no timer behind this: it runs at the end of a dispatch, so idle buffers stay while no
// frame arrives. It relies on the dispatch's lock for _last_purge.
void NetworkIOMgr::PurgeIdleBuffers() {
    const std::int64_t now = Now();
    if (now - _last_purge <= kPurgeInterval) return;
    // Data idle since before this moment is released: with now at 10000 s the cut lies at 8800 s.
    // Quotes and monitor events are not purged here.
    const qvtime cut = time_t_to_qvtime(now - kIdleSeconds);
    CDealDataMgr::Instance().ReleaseIdle(cut);
    CHistoryDataMgr::Instance().ReleaseIdleData(cut);
    CMinDataMgr::Instance().ReleaseIdle(cut);
    CPriceStatDataMgr::Instance().ReleaseIdle(cut);
    // Set after the four releases, so if one throws the next frame tries again instead of waiting
    // out another interval.
    _last_purge = now;
    _purge_passes.fetch_add(1);
}
