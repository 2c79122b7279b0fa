// The data client's reply and incoming-message decoders. The first byte
// picks a decoder of the table (or the incoming-message decoder); with its
// high bit set the request id of that entry is written over the message's
// id, so mutations reach past the id check. The rest is the whole message.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "feedport/incoming_messages.h"
#include "fuzz_support.h"
#include "outside/feedhost/incoming_messages.h"
#include "reply_decoders.h"
#include "reply_encoders.h"

using namespace feedport;

namespace {

// Gives every decoder the same shape, so one call site can run them all. The lambdas capture
// nothing, which lets them convert to plain function pointers, and they drop the decoded result.
struct Decoder {
    PipeCommand request;
    void (*decode)(const Reply& reply, PipeCommand request);
};

// One entry per decoder and request it serves.
const Decoder kDecoders[] = {
    {kAttendDataCheckRef, [](const Reply& r, PipeCommand c) { decodeBool(r, c); }},
    {kModifyBlock, [](const Reply& r, PipeCommand c) { decodeInt(r, c, -1); }},
    {kFetchCommodityDataOne, [](const Reply& r, PipeCommand c) { decodeCommodity(r, c); }},
    {kFetchCommodity, [](const Reply& r, PipeCommand c) { decodeCommodity(r, c); }},
    {kFetchMarketStatus, [](const Reply& r, PipeCommand) { decodeMarketStatus(r); }},
    {kFetchBlockData, [](const Reply& r, PipeCommand) { decodeBlock(r); }},
    {kFetchCommodityDataList, [](const Reply& r, PipeCommand c) { decodeCommodityFetchData(r, c); }},
    {kFetchCommodityDataByMarketID, [](const Reply& r, PipeCommand c) { decodeCommodityFetchData(r, c); }},
    {kFetchParentBlock, [](const Reply& r, PipeCommand c) { decodeBlockList(r, c); }},
    {kFetchSubBlock, [](const Reply& r, PipeCommand c) { decodeBlockList(r, c); }},
    {kFetchAllocateData, [](const Reply& r, PipeCommand) { decodeAllocateList(r); }},
    {kFetchCommodityState, [](const Reply& r, PipeCommand) { decodeCommodityState(r); }},
    {kFetchQuoteDataList, [](const Reply& r, PipeCommand c) { decodeQuoteList(r, c); }},
    {kFetchSortData, [](const Reply& r, PipeCommand c) { decodeQuoteList(r, c); }},
    {kFetchFullSortDataBlock, [](const Reply& r, PipeCommand) { decodeFullSortList(r); }},
    {kFetchAllTitle, [](const Reply& r, PipeCommand) { decodeTitleList(r); }},
    {kFetchBlockCommodity, [](const Reply& r, PipeCommand) { decodeIdList(r); }},
    {kFetchFinancialData, [](const Reply& r, PipeCommand) { decodeFinancialList(r); }},
    {kFetchExchangeInfo, [](const Reply& r, PipeCommand) { decodeExchangeInfo(r); }},
    {kFetchQuoteDataOne, [](const Reply& r, PipeCommand) { decodeQuoteExt(r); }},
    {kFetchStaticData, [](const Reply& r, PipeCommand) { decodeTaggedValues(r); }},
    {kFetchTitleData, [](const Reply& r, PipeCommand) { decodeCellList(r); }},
    {kFetchTitleListData, [](const Reply& r, PipeCommand c) { decodeListPage(r, c); }},
    {kFetchTitleSortData, [](const Reply& r, PipeCommand c) { decodeListPage(r, c); }},
    {kFetchKchartData, [](const Reply& r, PipeCommand c) { decodeKchart(r, c); }},
    {kFetchKchartDataFromDB, [](const Reply& r, PipeCommand c) { decodeKchart(r, c); }},
    {kFetchMinchartData, [](const Reply& r, PipeCommand c) { decodeMinchart(r, c); }},
    {kFetchMinchartData2, [](const Reply& r, PipeCommand c) { decodeMinchart(r, c); }},
    {kFetchDealchartData, [](const Reply& r, PipeCommand) { decodeDealchart(r); }},
    {kFetchPriceStatchartData, [](const Reply& r, PipeCommand) { decodePriceStatchart(r); }},
    {kFetchMarketMonitor, [](const Reply& r, PipeCommand) { decodeMarketMonitor(r); }},
    {kFetchIndexRankingDataCode, [](const Reply& r, PipeCommand c) { decodeIndexRanking(r, c); }},
    {kGetUserIndex, [](const Reply& r, PipeCommand) { decodeUserIndex(r); }},
    {kGetUserIndexFile, [](const Reply& r, PipeCommand) { decodeUserIndexFile(r); }},
};
// Also serves as the index one past the table, which stands for the incoming-message decoder. It
// must stay at 127 or less, since only seven bits of the first byte pick an entry.
constexpr std::size_t kCount = sizeof(kDecoders) / sizeof(kDecoders[0]);

}  // namespace

// Runs one decoder on one message. There is no check of the result; the test is that decoding
// arbitrary bytes neither crashes nor trips a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t pick = data[0];
    // A copy, because the id may be written into it below and libFuzzer does not allow its input
    // buffer to be changed.
    Reply message(data + 1, data + size);
    // The table has 34 entries, so the remainder is taken by 35: a first byte of 0 picks
    // kAttendDataCheckRef, 34 the incoming decoder, and 35 wraps back to 0. The high bit is masked
    // off first, so 0x80 picks entry 0 as well.
    const std::size_t index = (pick & 0x7F) % (kCount + 1);
    // Leaves before the id is patched, so the high bit has no effect on incoming messages.
    if (index == kCount) {
        decodeIncoming(message.data(), message.size());
        return 0;
    }
    const Decoder& d = kDecoders[index];
    // With the bit clear the bytes stay as they came, which keeps the decoders' handling of a
    // wrong id under test. A message under four bytes has no room for an id and is passed on
    // unchanged.
    if ((pick & 0x80) && message.size() >= 4) {
        const std::uint32_t id = d.request;
        std::memcpy(message.data(), &id, 4);
    }
    // The command goes along because several entries share a decoder, such as decodeKchart for the
    // chart request and its database variant.
    d.decode(message, d.request);
    return 0;
}

// Seeds: one reply per decoder as the host encodes it, and each incoming
// message.
void talvorFuzzSeeds(const fuzz::SeedSink& sink) {
    using namespace feedhost;
    // Looks the command up in kDecoders instead of using a fixed number, so the seeds stay right
    // when entries move. A command that is not in the table would end at kCount and feed the
    // incoming decoder. The first byte has its high bit clear, so the message is decoded exactly
    // as encoded.
    auto emit = [&](PipeCommand command, const Message& m) {
        std::size_t index = 0;
        while (index < kCount && kDecoders[index].request != command) ++index;
        sink("reply-" + std::to_string(command), std::string(1, static_cast<char>(index)) +
                                                     std::string(m.begin(), m.end()));
    };
    // The type of the value decides how it is encoded and must be the one the command's decoder
    // expects, hence the explicit std::int32_t and std::vector types below. Inside the lambda,
    // reply::put still means the namespace, since a name before :: is not looked up among
    // variables.
    auto reply = [&](PipeCommand command, const auto& value) {
        HostMessage m;
        reply::put(m, value);
        emit(command, m.finish(command));
    };
    stCommodity commodity{};
    commodity.id = 1600000;
    commodity.scale = 100;
    // Twelve bytes are the six UTF-16 units of the code without its terminator; the rest of the
    // field is still zero from the initialization above.
    std::memcpy(commodity.code, u"600000", 12);
    stBlock block{};
    block.id = 0xFFFC0001;
    stQuote_T quote{};
    quote.cid = 1600000;
    quote.last = 1050;
    reply(kAttendDataCheckRef, true);
    reply(kModifyBlock, std::int32_t{3});
    reply(kFetchCommodityDataOne, commodity);
    reply(kFetchMarketStatus, stMarketStatus_T{});
    reply(kFetchBlockData, block);
    stCommodityFetchData list;
    // Set by hand to match the two items on the next line.
    list.count = 2;
    list.items = {commodity, commodity};
    // One seed is enough for decodeCommodityFetchData, which also serves kFetchCommodityDataList.
    reply(kFetchCommodityDataByMarketID, list);
    reply(kFetchParentBlock, std::vector<stBlock>{block, block});
    reply(kFetchAllocateData, std::vector<stAllocate_T>(2));
    reply(kFetchCommodityState, std::vector<stCommodityState>(2));
    reply(kFetchQuoteDataList, std::vector<stQuote_T>{quote, quote});
    reply(kFetchFullSortDataBlock, std::vector<stFullSort_T>(3));
    reply(kFetchAllTitle, std::vector<stTitle>(1));
    reply(kFetchBlockCommodity, std::vector<std::uint32_t>{1600000, 1600004});
    reply(kFetchFinancialData, std::vector<double>{1.5, -2.25});
    reply(kFetchExchangeInfo, stExchangeInfo{});
    stQuoteExt ext;
    // The commodity is held through a shared pointer, so the seed gives it a copy to point at and
    // the reply contains a filled commodity.
    ext.commodity = std::make_shared<stCommodity>(commodity);
    reply(kFetchQuoteDataOne, ext);
    // One list with an integer, a double, a string and an empty value, so a single seed reaches
    // several kinds of tagged value.
    reply(kFetchStaticData, std::vector<std::any>{std::int32_t{7}, 2.5, std::string("abc"), std::any{}});
    reply(kFetchTitleData, std::vector<stTitleFetchData>(2));
    reply(kFetchTitleSortData, stQuoteListFetchData{});
    reply(kFetchKchartData, stKchartFetchData{});
    reply(kFetchMinchartData, stMinchartFetchData{});
    reply(kFetchDealchartData, stDealchartFetchData{});
    reply(kFetchPriceStatchartData, stPriceStatchartFetchData{});
    reply(kFetchMarketMonitor, stMarketMonitorFetchData{});
    reply(kFetchIndexRankingDataCode, stIndexRankingFetchData{});
    reply(kGetUserIndex, stUserIndex{});
    reply(kGetUserIndexFile, stUserIndexFile{});

    // The first byte is kCount, now 34, and 34 % 35 stays 34, which picks decodeIncoming. As it is
    // computed from the table, these seeds follow when entries are added.
    auto incoming = [&](const std::string& name, const Message& m) {
        sink("incoming-" + name, std::string(1, static_cast<char>(kCount)) + std::string(m.begin(), m.end()));
    };
    // The message id is derived from the data kind's slot, so it has to be built from the same
    // data type that is passed as an argument.
    incoming("data", encodeDataArrival(dataArrivalMessageId(kindSlot(DATATYPE_QUOTE), true), {1600000, 1600004},
                                       DATATYPE_QUOTE, eTimePeriod_T{}, 10, 20261211, 20261212, 2, 7));
    incoming("event", encodeEventNotice(eEventNoticeType_T{}, 5, L"通知", "gbk", 9));
    incoming("fetch", encodeFetchDataNotice({1600000}, DATATYPE_QUOTE, eTimePeriod_T{}, 3, eEventNoticeType_T{}));
    incoming("userindex", encodeUserIndexNotice(1, 2));
}
