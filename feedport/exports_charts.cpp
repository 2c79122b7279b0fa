// Exports for charts, the market monitor and the user indicators.

#include "data_processor.h"
#include "feedgate/api/feedgate_api.h"
#include "reply_decoders.h"
#include "request_encoders.h"

namespace rq = feedport::request;

namespace {
// Turns every chart, monitor and indicator call into one exchange on the pipe. A request encoder
// builds the message, the single DataProcessor instance carries it, and a decoder turns the reply
// into the object or number returned. The chart fetches with a push argument go through askChart,
// which can hand over a subscription key along with the message; the rest use this plain ask.
// Nothing is kept here between calls. Where a command is passed to the key or the decoder, it has
// to be the one that belongs to the encoder used.
feedport::Reply ask(const feedport::Message& m) { return feedport::DataProcessor::Instance().Exchange(m); }
// A chart fetch with push on opens the subscription of that data.
feedport::Reply askChart(const feedport::Message& m, bool push, feedport::PipeCommand command, uint32_t id,
                         uint32_t variant = 0) {
    if (!push) return ask(m);
    // The braces build the key of the standing subscription: command, a list of one id, and
    // variant. Variant stays 0 unless the caller passes one, which only FetchKchartData does.
    return feedport::DataProcessor::Instance().ExchangeStanding(m, {command, {id}, variant});
}
}  // namespace

std::shared_ptr<stMinchartFetchData> FetchMinchartData(uint32_t id, int64_t from, int rows, bool push,
                                                       unsigned int tag) {
    // push is used twice: the encoder writes it into the request, and askChart picks the route by
    // it. Both must get the same value, or the request and the key handed over would disagree.
    return feedport::decodeMinchart(
        askChart(rq::FetchMinchartData(id, from, rows, push, tag), push, feedport::kFetchMinchartData, id),
        feedport::kFetchMinchartData);
}
std::shared_ptr<stMinchartFetchData> FetchMinchartData2(uint32_t id, int64_t from, int days, bool push,
                                                        unsigned int tag, bool match_start_date) {
    // Asks by days where FetchMinchartData asks by rows, under its own command, so the same id
    // fetched through both gives two different keys. match_start_date travels in the message only.
    return feedport::decodeMinchart(askChart(rq::FetchMinchartData2(id, from, days, push, tag, match_start_date), push,
                                             feedport::kFetchMinchartData2, id),
                                    feedport::kFetchMinchartData2);
}
std::shared_ptr<stDealchartFetchData> FetchDealchartData(uint32_t id, int64_t from, int count, bool push) {
    return feedport::decodeDealchart(
        askChart(rq::FetchDealchartData(id, from, count, push), push, feedport::kFetchDealchartData, id));
}
std::shared_ptr<stPriceStatchartFetchData> FetchPriceStatchartData(uint32_t id, bool push) {
    return feedport::decodePriceStatchart(
        askChart(rq::FetchPriceStatchartData(id, push), push, feedport::kFetchPriceStatchartData, id));
}
std::shared_ptr<stKchartFetchData> FetchKchartData(uint32_t id, eTimePeriod_T period, stDividedInfo_T divided,
                                                   int64_t start, int rows, bool push, bool unused) {
    // The period goes into the message and also into the key as its variant. Id 7 asked with
    // periods 1 and 2 thus gives the keys {command, {7}, 1} and {command, {7}, 2}, which stay
    // apart. divided, start and rows are in the message alone.
    return feedport::decodeKchart(askChart(rq::FetchKchartData(id, period, divided, start, rows, push, unused), push,
                                           feedport::kFetchKchartData, id, static_cast<uint32_t>(period)),
                                  feedport::kFetchKchartData);
}
std::shared_ptr<stKchartFetchData> FetchKchartDataFromDB(uint32_t id, eTimePeriod_T period, stDividedInfo_T divided,
                                                         int64_t from, int64_t to, bool unused1, bool unused2) {
    // A stored range between from and to has no push argument, so this uses plain ask and opens no
    // subscription. It shares decodeKchart with FetchKchartData, and the command tells the decoder
    // which reply it has.
    return feedport::decodeKchart(ask(rq::FetchKchartDataFromDB(id, period, divided, from, to, unused1, unused2)),
                                  feedport::kFetchKchartDataFromDB);
}
std::shared_ptr<stMarketMonitorFetchData> FetchMarketMonitor(uint16_t market, unsigned int block, bool kind_filter,
                                                             std::vector<uint8_t> kinds, uint64_t time, int count,
                                                             bool no_request, unsigned int tag) {
    return feedport::decodeMarketMonitor(
        ask(rq::FetchMarketMonitor(market, block, kind_filter, kinds, time, count, no_request, tag)));
}

// ---- User indicators ----
// Without a usable reply the list was not refreshed: that is a failure (-1).
int UpdateUserIndex() {
    // The third argument is the value returned when the reply can't be used.
    // UpdateCloudSelectStock and UpdateIndexRankingData leave it out and so take decodeInt's own
    // default.
    return feedport::decodeInt(ask(rq::Empty(feedport::kUpdateUserIndex)), feedport::kUpdateUserIndex, -1);
}
std::shared_ptr<stUserIndex> GetUserIndex(int index) { return feedport::decodeUserIndex(ask(rq::GetUserIndex(index))); }
std::shared_ptr<stUserIndexFile> GetUserIndexFile(int index) {
    return feedport::decodeUserIndexFile(ask(rq::GetUserIndexFile(index)));
}
int UpdateCloudSelectStock() {
    return feedport::decodeInt(ask(rq::Empty(feedport::kUpdateCloudSelectStock)), feedport::kUpdateCloudSelectStock);
}
std::shared_ptr<stIndexRankingFetchData> FetchIndexRankingData(std::string name, int a, int b, int c) {
    // The type of the first argument picks the overload: a string sends the Code command, an
    // integer the Number command. The decoder is shared, so each overload must name its own.
    return feedport::decodeIndexRanking(ask(rq::FetchIndexRankingData(name, a, b, c)),
                                        feedport::kFetchIndexRankingDataCode);
}
std::shared_ptr<stIndexRankingFetchData> FetchIndexRankingData(int a, int unused, int b, int c) {
    return feedport::decodeIndexRanking(ask(rq::FetchIndexRankingData(a, unused, b, c)),
                                        feedport::kFetchIndexRankingDataNumber);
}
int UpdateIndexRankingData() {
    return feedport::decodeInt(ask(rq::Empty(feedport::kUpdateIndexRankingData)), feedport::kUpdateIndexRankingData);
}
