// The request builders: one per data kind, each filing its records through
// _execute.

#include <cstring>

#include "feedgate/api/fault_report.h"
#include "feedgate/wire/channels/network_io.h"
#include "feedgate/wire/wire_codec.h"

namespace fw = feedgate::wire;
using feedgate::ByteWriter;

namespace {

// Reads as a decimal timestamp, 1970-01-01 08:00:00.000. It is the time sent for each commodity
// when the subscriptions are renewed.
constexpr std::int64_t kStartOfTime = 19700101080000000LL;

// Makes an attend record for a single request instead of looking up a shared one. Its reference
// count is 0, and its market, id, type and period become the request's key.
std::shared_ptr<_stATTENDDATA> oneOff(std::uint16_t market, std::uint32_t id, std::uint32_t type, std::uint32_t period,
                                      bool push = false) {
    auto a = std::make_shared<_stATTENDDATA>();
    a->push = push;
    a->market_id = market;
    a->id = id;
    a->data_type = type;
    a->period = period;
    a->ref_count = 0;
    return a;
}

std::uint32_t keyNumber(const std::string& key_text) {
    if (key_text.empty()) return 0;
    try {
        // Leading digits are enough, so "12abc" gives 12, and values beyond 32 bits wrap:
        // "4294967297" gives 1. Text without a number, or too large for 64 bits, throws and ends
        // as 0.
        return static_cast<std::uint32_t>(std::stoll(key_text));
    } catch (...) {
        fgapi::reportDropped("keyNumber");
        return 0;
    }
}

// For requests of one record; those with several write into one ByteWriter themselves.
template <typename T>
std::vector<std::uint8_t> encode(const T& record) {
    ByteWriter out;
    fw::Encode(out, record);
    return out.take();
}

}  // namespace

// Splits the records into frames of at most kMaxQuoteListRecords and files each one. If the limit
// were 100, 250 records would make frames of 100, 100 and 50. Returns the result of the last
// frame, or -1 for an empty list.
int NetworkIO::FileQuoteRecords(std::uint16_t wire_type, bool push, std::uint16_t market,
                                const std::vector<fw::QlReq>& records, const std::string& text,
                                const std::shared_ptr<_stATTENDDATA>& attend, bool fresh_attend_per_request,
                                std::uint32_t attend_id) {
    int result = -1;
    for (std::size_t i = 0; i < records.size(); i += fw::kMaxQuoteListRecords) {
        const std::size_t n = std::min(fw::kMaxQuoteListRecords, records.size() - i);
        ByteWriter out;
        for (std::size_t r = 0; r < n; ++r) fw::Encode(out, records[i + r]);
        // Pulled quotes get a record of their own for every frame; otherwise all frames share the
        // caller's record.
        auto a = fresh_attend_per_request ? oneOff(market, attend_id, fw::kTypeQuoteList, 0, push) : attend;
        result = _execute(push, market, wire_type, out.data().data(), fw::kQlReqSize, n, text, false, a);
    }
    return result;
}

int NetworkIO::RequestMarketStatusData(std::uint16_t market, const std::string& text, bool push) {
    if (market == 0) return -1;
    Open();
    const auto bytes = encode(fw::MsReq{market, 0});
    // The market number serves as the id here, so the shared record is looked up under the market
    // that idMarket() gives for it.
    auto attend = push ? FindAttendData(_services.idMarket(market), market, fw::kTypeMarketStatus)
                       : oneOff(market, market, fw::kTypeMarketStatus, 0);
    return _execute(push, market, fw::kTypeMarketStatus, bytes.data(), fw::kMsReqSize, 1, text, false, attend);
}

// Serves three cases: a push without key text renews all quote subscriptions and ignores the
// arrays, a push with key text subscribes the quotes of a sorted page, and anything else is a
// plain pull split by market.
int NetworkIO::RequestQuoteData(int count, const std::uint32_t* ids, const std::int64_t* times, const std::string& text,
                                const std::string& key_text, bool push) {
    Open();
    if (push && key_text.empty()) {
        // Renew every quote subscription, per market, from the start of time.
        GuardedLock<qvmutex> lock(_attend_mutex);
        int result = -1;
        for (const auto& [market, counts] : _quote_attend_counts) {
            // RequestQuotePushData can leave an empty entry for a market it only looked up, and an
            // empty entry has nothing to renew.
            if (market == 0 || counts.empty()) continue;
            std::vector<fw::QlReq> records;
            // Only the ids matter; the number of references does not change what is requested.
            for (const auto& [id, n] : counts) records.push_back({static_cast<std::int32_t>(id), kStartOfTime});
            result = FileQuoteRecords(fw::kTypeQuoteList, true, market, records, text,
                                      FindAttendData(market, 0, fw::kTypeQuoteList), false, 0);
        }
        return result;
    }
    // Tested only now, because the renewal above works without ids and times.
    if (count < 1 || !ids || !times) return -1;
    if (push) {
        // Quotes of a sorted page: they live as long as the page's subscription.
        std::vector<fw::QlReq> records;
        for (int i = 0; i < count; ++i) records.push_back({static_cast<std::int32_t>(ids[i]), times[i]});
        // The market of the first id is used for the whole page, so the ids of one call are
        // expected to share it.
        const std::uint16_t market = _services.idMarket(ids[0]);
        return FileQuoteRecords(fw::kTypeQuoteList, true, market, records, text,
                                FindAttendData(0, keyNumber(key_text), fw::kTypeQuoteSort), false, 0);
    }
    std::map<std::uint16_t, std::vector<fw::QlReq>> by_market;
    // A frame is filed for one market, so mixed ids are sorted into a list per market. Within a
    // market they keep the caller's order.
    for (int i = 0; i < count; ++i)
        by_market[_services.idMarket(ids[i])].push_back({static_cast<std::int32_t>(ids[i]), times[i]});
    int result = -1;
    // Markets are filed in ascending order, and the result of the last one is returned.
    for (const auto& [market, records] : by_market)
        result = FileQuoteRecords(fw::kTypeQuoteList, false, market, records, text, nullptr, true, keyNumber(key_text));
    return result;
}

// Asks for live quotes of those ids that are not yet shared by several users. Returns -1 when the
// arguments are bad or when no id is left to subscribe.
int NetworkIO::RequestQuotePushData(int count, const std::uint32_t* ids, const std::int64_t* times,
                                    const std::string& text, const std::string& key_text) {
    if (count < 1 || !ids || !times) return -1;
    Open();
    std::map<std::uint16_t, std::vector<fw::QlReq>> by_market;
    {
        // Held only while the counts are read; the filing below runs without it.
        GuardedLock<qvmutex> lock(_attend_mutex);
        for (int i = 0; i < count; ++i) {
            const std::uint16_t market = _services.idMarket(ids[i]);
            // The lookup creates an empty entry for a market not seen before.
            const auto& counts = _quote_attend_counts[market];
            auto c = counts.find(ids[i]);
            // Ids with no reference or one are requested; from the second reference on they are
            // left out. With counts 1, 2 and none, the first and third id go out.
            if (c == counts.end() || c->second < 2) by_market[market].push_back({static_cast<std::int32_t>(ids[i]), times[i]});
        }
    }
    int result = -1;
    for (const auto& [market, records] : by_market) {
        auto attend = oneOff(market, keyNumber(key_text), fw::kTypeQuoteList, 0, true);
        result = FileQuoteRecords(fw::kTypePushQuoteList, true, market, records, text, attend, false, 0);
    }
    return result;
}

namespace {
// Builds the record shared by both sorted-page requests. Direction keeps its lowest bit and the
// start position its lower 31, so 0x80000005 becomes 5.
fw::QsReq sortRecord(std::uint32_t block_id, std::int32_t title_id, std::uint32_t direction, std::uint32_t start_pos,
                     std::int32_t rows, std::int32_t cid, std::int64_t time) {
    fw::QsReq r;
    r.block_id = fw::ToWireBlockId(block_id);
    r.title_id = title_id;
    r.direction = direction & 1;
    r.start_pos = start_pos & 0x7FFFFFFF;
    r.rows = rows;
    r.cid = cid;
    r.time = time;
    return r;
}
}  // namespace

int NetworkIO::RequestQuoteSortData(std::uint16_t market, std::uint32_t block_id, std::int32_t title_id,
                                    std::uint32_t direction, std::uint32_t start_pos, std::int32_t rows,
                                    std::int32_t cid, std::int64_t time, const std::string& text, bool push) {
    if (market == 0 || block_id == 0) return -1;
    Open();
    const auto bytes = encode(sortRecord(block_id, title_id, direction, start_pos, rows, cid, time));
    // A push uses the shared record of the block, so its requests are tied to the page's
    // subscription; a pull gets its own.
    auto attend = push ? FindAttendData(market, block_id, fw::kTypeQuoteSort) : oneOff(market, block_id, fw::kTypeQuoteSort, 0);
    return _execute(push, market, fw::kTypeQuoteSort, bytes.data(), fw::kQsReqSize, 1, text, false, attend);
}

// Sends the same record as RequestQuoteSortData under the short-quote type.
int NetworkIO::RequestQuoteSortExData(std::uint16_t market, std::uint32_t block_id, std::int32_t title_id,
                                      std::uint32_t direction, std::uint32_t start_pos, std::int32_t rows,
                                      std::int32_t cid, std::int64_t time, const std::string& text, bool push) {
    if (market == 0 || block_id == 0) return -1;
    Open();
    const auto bytes = encode(sortRecord(block_id, title_id, direction, start_pos, rows, cid, time));
    // Filed under kTypeQuoteSort, not the short type, so both kinds of page share one subscription
    // record per block.
    auto attend = push ? FindAttendData(market, block_id, fw::kTypeQuoteSort) : oneOff(market, block_id, fw::kTypeQuoteSort, 0);
    return _execute(push, market, fw::kTypeShortQuoteSort, bytes.data(), fw::kQsReqSize, 1, text, false, attend);
}

// Asks for six ranked lists of one block in a single frame. rows must point to six values, one per
// list; only null is checked.
int NetworkIO::RequestFullSortData(std::uint16_t market, std::uint32_t block_id, const std::int32_t* rows,
                                   std::int64_t time, const std::string& text, bool push) {
    if (market == 0 || block_id == 0 || !rows) return -1;
    Open();
    // Read together with the directions and the caller's rows by index: entry 3 is title 91 with
    // direction 1 and takes rows[3].
    static constexpr std::int32_t kTitles[6] = {91, 92, 93, 91, 92, 97};
    static constexpr std::uint32_t kDirections[6] = {0, 0, 0, 1, 1, 0};
    ByteWriter out;
    for (int i = 0; i < 6; ++i) {
        fw::FsReq r;
        r.block_id = fw::ToWireBlockId(block_id);
        r.title_id = kTitles[i];
        r.direction = kDirections[i];
        r.start_pos = 0;
        r.time = time;
        r.rows = rows[i];
        fw::Encode(out, r);
    }
    auto attend = push ? FindAttendData(market, block_id, fw::kTypeFullSort) : oneOff(market, block_id, fw::kTypeFullSort, 0);
    return _execute(push, market, fw::kTypeFullSort, out.data().data(), fw::kFsReqSize, 6, text, false, attend);
}

namespace {
// Cuts the minute index to 11 bits (0 to 2047) and the day offset to 5 bits (0 to 31); an index of
// 2050 would be sent as 2.
fw::MinReq minRecord(std::uint32_t id, std::uint16_t min_index, std::uint16_t day_offset, std::int32_t rows) {
    fw::MinReq r;
    r.cid = static_cast<std::int32_t>(id);
    r.min_index = min_index & 0x7FF;
    r.day_offset = day_offset & 0x1F;
    r.rows = rows;
    return r;
}
}  // namespace

int NetworkIO::RequestMinData(std::uint16_t market, std::uint32_t id, std::uint16_t min_index, std::uint16_t day_offset,
                              std::int32_t rows, const std::string& text, bool push) {
    if (market == 0 || id == 0) return -1;
    Open();
    const auto bytes = encode(minRecord(id, min_index, day_offset, rows));
    // Period 11 is part of the key of a pull; RequestMinPushData files its requests with the same
    // value.
    auto attend = push ? FindAttendData(market, id, fw::kTypeMinute) : oneOff(market, id, fw::kTypeMinute, 11);
    return _execute(push, market, fw::kTypeMinute, bytes.data(), fw::kMinReqSize, 1, text, false, attend);
}

int NetworkIO::RequestMinPushData(std::uint16_t market, std::uint32_t id, std::uint16_t min_index,
                                  std::uint16_t day_offset, std::int32_t rows, const std::string& text) {
    if (market == 0 || id == 0) return -1;
    Open();
    const auto bytes = encode(minRecord(id, min_index, day_offset, rows));
    // The frame goes out with the push type, while the attend record names the plain minute type.
    // Deals and history bars are split the same way in their push requests.
    return _execute(true, market, fw::kTypePushMinute, bytes.data(), fw::kMinReqSize, 1, text, false,
                    oneOff(market, id, fw::kTypeMinute, 11, true));
}

int NetworkIO::RequestDealData(std::uint16_t market, std::uint32_t id, std::int64_t start_time, std::int32_t rows,
                               const std::string& text, bool push) {
    if (market == 0 || id == 0) return -1;
    Open();
    const auto bytes = encode(fw::DlReq{static_cast<std::int32_t>(id), start_time, rows});
    // The shared record is looked up by market, id and type; only the one-off record is given a
    // period, here 0.
    auto attend = push ? FindAttendData(market, id, fw::kTypeDeal) : oneOff(market, id, fw::kTypeDeal, 0);
    return _execute(push, market, fw::kTypeDeal, bytes.data(), fw::kDlReqSize, 1, text, false, attend);
}

int NetworkIO::RequestDealPushData(std::uint16_t market, std::uint32_t id, std::int64_t start_time, std::int32_t rows,
                                   const std::string& text) {
    if (market == 0 || id == 0) return -1;
    Open();
    const auto bytes = encode(fw::DlReq{static_cast<std::int32_t>(id), start_time, rows});
    // Always filed as a push, with a one-off record marked as push instead of the shared one.
    return _execute(true, market, fw::kTypePushDeal, bytes.data(), fw::kDlReqSize, 1, text, false,
                    oneOff(market, id, fw::kTypeDeal, 0, true));
}

int NetworkIO::RequestPriceStatData(std::uint16_t market, std::uint32_t id, std::int64_t time, const std::string& text,
                                    bool push) {
    if (market == 0 || id == 0) return -1;
    Open();
    const auto bytes = encode(fw::PsReq{static_cast<std::int32_t>(id), time});
    auto attend = push ? FindAttendData(market, id, fw::kTypePriceStat) : oneOff(market, id, fw::kTypePriceStat, 0);
    return _execute(push, market, fw::kTypePriceStat, bytes.data(), fw::kPsReqSize, 1, text, false, attend);
}

// With notify set, an answer also raises a notice to the application. The period goes into the
// frame and into the key of a pull, so pulls of different periods for one id stay apart.
int NetworkIO::RequestHistoryData(std::uint16_t market, std::uint32_t id, std::int8_t period, std::int64_t time,
                                  std::int32_t rows, const std::string& text, bool notify, bool push) {
    if (market == 0 || id == 0) return -1;
    Open();
    const auto bytes = encode(fw::HisReq{static_cast<std::int32_t>(id), period, time, rows});
    auto attend = push ? FindAttendData(market, id, fw::kTypeHistory)
                       : oneOff(market, id, fw::kTypeHistory, static_cast<std::uint32_t>(period));
    return _execute(push, market, fw::kTypeHistory, bytes.data(), fw::kHisReqSize, 1, text, notify, attend);
}

int NetworkIO::RequestHistoryPushData(std::uint16_t market, std::uint32_t id, std::int8_t period, std::int64_t time,
                                      std::int32_t rows, const std::string& text, bool notify) {
    if (market == 0 || id == 0) return -1;
    Open();
    const auto bytes = encode(fw::HisReq{static_cast<std::int32_t>(id), period, time, rows});
    // The period is part of the key here too, so live bars of two periods are separate requests.
    return _execute(true, market, fw::kTypePushHistory, bytes.data(), fw::kHisReqSize, 1, text, notify,
                    oneOff(market, id, fw::kTypeHistory, static_cast<std::uint32_t>(period), true));
}

int NetworkIO::RequestMarketMonitorData(std::uint16_t market, std::int64_t start_time, std::int32_t rows,
                                        const std::string& text, bool push) {
    if (market == 0) return -1;
    Open();
    const auto bytes = encode(fw::MMReq{market, start_time, rows});
    // The views attend the market number as an id (AttendDataAddRef(1, 11, 0)),
    // which files the record under the market of that id, as for the status.
    auto attend = push ? FindAttendData(_services.idMarket(market), market, fw::kTypeMarketMonitor)
                       : oneOff(market, market, fw::kTypeMarketMonitor, 0);
    return _execute(push, market, fw::kTypeMarketMonitor, bytes.data(), fw::kMMReqSize, 1, text, false, attend);
}

int NetworkIO::RequestHisMinData(std::uint16_t market, std::int32_t cid, std::uint32_t start_date,
                                 bool match_start_date, std::int32_t days, const std::string& text, bool push) {
    if (market == 0 || cid == 0) return -1;
    Open();
    fw::HisMinReq r;
    r.cid = cid;
    // The date keeps 31 bits and the match flag is sent as 0 or 1.
    r.start_date = start_date & 0x7FFFFFFF;
    r.match_start_date = match_start_date ? 1 : 0;
    r.days = days;
    const auto bytes = encode(r);
    auto attend = push ? FindAttendData(market, static_cast<std::uint32_t>(cid), fw::kTypeHistoryMinute)
                       : oneOff(market, static_cast<std::uint32_t>(cid), fw::kTypeHistoryMinute, 0);
    return _execute(push, market, fw::kTypeHistoryMinute, bytes.data(), fw::kHisMinReqSize, 1, text, false, attend);
}

// Files a URL fetch as an internal request of market 0. Returns the request number, which is also
// in the record, or -1 when the arguments are bad or the filing fails.
int NetworkIO::RequestFetchURLData(const std::string& url, std::int32_t timeout_ms, std::uint32_t caller_value) {
    if (url.empty() || timeout_ms < 1) return -1;
    const std::uint32_t number = ++_request_no;
    ByteWriter out;
    out.u32(caller_value);
    out.u32(number);
    // Zero-filled, and the copy stops one short of the end, so the text is always terminated. All
    // 1024 bytes are sent whatever the URL's length, which makes the record 1037 bytes.
    char text[1024] = {};
    std::strncpy(text, url.c_str(), sizeof text - 1);  // cut to 1023 characters
    out.bytes(text, sizeof text);
    out.u32(static_cast<std::uint32_t>(timeout_ms));
    out.u8(0);
    const auto& bytes = out.data();
    // The whole buffer is filed as one record, so its size is passed as the record size with a
    // count of 1.
    const int filed = _execute(false, 0, fw::kTypeInternalUrlFetch, bytes.data(), bytes.size(), 1, std::string(), false,
                               oneOff(0, caller_value, fw::kTypeInternalUrlFetch, 0));
    return filed == 0 ? static_cast<int>(number) : -1;
}

// Files a history download the same way, with the market inside the record and as the attend id
// while the request itself uses market 0. An empty id list is accepted and sent with a count of 0.
int NetworkIO::RequestDownloadHisData(std::uint16_t market, const std::vector<std::uint32_t>& ids, std::int32_t first,
                                      std::int32_t second, std::uint32_t third) {
    if (market == 0 || first <= 0 || second <= 0 || third == 0) return -1;
    const std::uint32_t number = ++_request_no;
    ByteWriter out;
    out.u16(market);
    out.u32(number);
    out.u32(static_cast<std::uint32_t>(first));
    out.u32(static_cast<std::uint32_t>(second));
    out.u32(third);
    out.u8(0);
    // The count precedes the ids, as the record's length varies: 23 bytes plus 4 for each id, so
    // 35 bytes for three.
    out.u32(static_cast<std::uint32_t>(ids.size()));
    for (std::uint32_t id : ids) out.u32(id);
    const auto& bytes = out.data();
    const int filed = _execute(false, 0, fw::kTypeInternalHistoryDownload, bytes.data(), bytes.size(), 1, std::string(),
                               false, oneOff(0, market, fw::kTypeInternalHistoryDownload, 0));
    // A number is used up even when the filing fails; the caller then gets -1.
    return filed == 0 ? static_cast<int>(number) : -1;
}

// Files the cancellation of one live subscription on the push channel, naming it by id, push type
// and period.
int NetworkIO::RequestCancelPushData(std::uint16_t market, std::uint32_t id, std::uint32_t period,
                                     std::uint32_t data_type) {
    if (market == 0 || id == 0) return -1;
    Open();
    std::uint32_t kind = 0;
    // Translates the caller's data type into the push type that was subscribed. Other values are
    // sent as kind 0 and not refused.
    switch (data_type) {
        case 2: kind = fw::kTypePushQuoteList; break;
        case 5: kind = fw::kTypePushDeal; break;
        case 4: kind = fw::kTypePushMinute; break;
        case 8: kind = fw::kTypePushHistory; break;
        default: kind = 0; break;
    }
    ByteWriter out;
    out.u32(id);
    out.u32(kind);
    // Only the low byte of the period is sent, while the attend record below keeps the full value.
    out.u8(static_cast<std::uint8_t>(period & 0xFF));
    auto attend = oneOff(market, id, 0, period, true);
    // The 9 bytes are the id, the kind and the period byte: 4 + 4 + 1. This number must follow any
    // change to the fields written above.
    return _execute(true, market, fw::kTypePushCancel, out.data().data(), 9, 1, std::string(), false, attend);
}
