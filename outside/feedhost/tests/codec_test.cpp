// The host's codec against the client's: every reply the host writes must
// read back through the client's decoder into the same record, and every
// incoming message must carry its fields where the client reads them.
// "Same record" is checked by writing the decoded record again: with
// distinct values in every field, any field written out of place changes
// the bytes.

#include <any>
#include <cstring>

#include <gtest/gtest.h>

#include "feedgate/api/byte_io.h"
#include "feedgate/api/record_codec.h"
#include "incoming_messages.h"
#include "pipe_commands.h"
#include "reply_decoders.h"
#include "reply_encoders.h"
#include "request_args.h"

namespace feedhost {
namespace {

using namespace feedport;

// A fixed-layout record whose every byte differs from its neighbours.
template <typename T>
T patterned(int seed) {
    std::vector<std::uint8_t> bytes(feedgate::RecordSize<T>);
    // The cast wraps at 256, so seed 1 gives 2, 9, 16 and so on. As 7 is odd, no value recurs
    // within 256 bytes. Neighbouring seeds give bytes one apart, so two records in one list differ
    // and a swap of elements changes the message.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + 7 * i + 1);
    T r{};
    // Non-fatal because a gtest ASSERT can't be used in a function that returns a value. If the
    // decode fails, the test is marked failed but goes on with what is in r.
    EXPECT_TRUE(feedgate::DecodeRecord(bytes.data(), bytes.size(), r));
    return r;
}

// The overload of reply::put follows the static type of the value, so callers spell it out, as in
// std::int32_t{-7} or std::vector<stBlock>{...}. finish is called last, once the body has been
// put.
template <typename T>
Message encode(std::uint32_t id, const T& value) {
    HostMessage m;
    reply::put(m, value);
    return m.finish(id);
}

// The comparison is made on bytes, so the record types need no operator==. Decode takes the
// message alone and must return something that can be tested and dereferenced. Decoders that also
// want the command id are wrapped in a lambda by the caller.
template <typename T, typename Decode>
void expectRoundTrip(std::uint32_t id, const T& value, Decode decode) {
    const Message bytes = encode(id, value);
    auto decoded = decode(bytes);
    // Guards the dereference below. A failed ASSERT leaves only this helper, so the calling test
    // goes on with its next record.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(encode(id, *decoded), bytes) << "command " << id;
}

// An exchange whose numbers are all different, since patterned() can't fill the strings in this
// type.
stExchangeInfo sampleExchange() {
    stExchangeInfo e;
    e.code = 3;
    e.name = "\xc9\xcf\xba\xa3";  // GBK text
    e.desc = "desc";
    e.trade_mins = 241;
    e.min_index_begin = 571;
    e.close_minute = 901;
    e.interval_count = 2;
    // All four slots are filled although interval_count is 2. The begins are 100 to 103, the ends
    // 200 to 203 and the gaps 300 to 303, so a swap of arrays or of indexes changes the bytes.
    // Slots 2 and 3 have empty text but still carry numbers.
    for (int i = 0; i < 4; ++i) {
        e.open_interval[i] = i < 2 ? "0930-1130" : "";
        e.open_begin[i] = 100 + i;
        e.open_end[i] = 200 + i;
        e.open_gap[i] = 300 + i;
    }
    return e;
}

TEST(ReplyCodec, FixedRecordsAndListsReadBackThroughTheClient) {
    // decodeCommodity, like the list decoders below, is told which command it is reading, hence
    // the lambda. Decoders for a single command are passed as they are.
    expectRoundTrip(kFetchCommodityDataOne, patterned<stCommodity>(1),
                    [](const Message& m) { return decodeCommodity(m, kFetchCommodityDataOne); });
    expectRoundTrip(kFetchMarketStatus, patterned<stMarketStatus_T>(2), decodeMarketStatus);
    expectRoundTrip(kFetchBlockData, patterned<stBlock>(3), decodeBlock);

    stCommodityFetchData list;
    // count is a field of its own beside the vector and is set by hand to match it.
    list.count = 2;
    list.items = {patterned<stCommodity>(4), patterned<stCommodity>(5)};
    expectRoundTrip(kFetchCommodityDataList, list,
                    [](const Message& m) { return decodeCommodityFetchData(m, kFetchCommodityDataList); });
    expectRoundTrip(kFetchParentBlock, std::vector<stBlock>{patterned<stBlock>(6), patterned<stBlock>(7)},
                    [](const Message& m) { return decodeBlockList(m, kFetchParentBlock); });
    expectRoundTrip(kFetchAllocateData, std::vector<stAllocate_T>{patterned<stAllocate_T>(8)},
                    decodeAllocateList);
    // A list inside a list: the first state holds two blocks and the second none, so each state's
    // own block count has to be written, zero included.
    std::vector<stCommodityState> states(2);
    states[0].id = 600000;
    states[0].blocks = {patterned<stBlock>(9), patterned<stBlock>(10)};
    states[1].id = 0;
    expectRoundTrip(kFetchCommodityState, states, decodeCommodityState);
    expectRoundTrip(kFetchQuoteDataList,
                    std::vector<stQuote_T>{patterned<stQuote_T>(11), patterned<stQuote_T>(12)},
                    [](const Message& m) { return decodeQuoteList(m, kFetchQuoteDataList); });
    expectRoundTrip(kFetchFullSortDataBlock, std::vector<stFullSort_T>{patterned<stFullSort_T>(13)},
                    decodeFullSortList);
    expectRoundTrip(kFetchAllTitle, std::vector<stTitle>{patterned<stTitle>(14), patterned<stTitle>(15)},
                    decodeTitleList);
    // The middle id has its top bit set, so it also shows that ids travel as full unsigned 32-bit
    // values.
    expectRoundTrip(kFetchBlockCommodity, std::vector<std::uint32_t>{1, 0xFFFD0001u, 3}, decodeIdList);
    // 1e300 is far beyond the range of a float, so these values survive only if they travel as
    // doubles.
    expectRoundTrip(kFetchFinancialData, std::vector<double>{1.5, -2.25, 1e300}, decodeFinancialList);
    expectRoundTrip(kFetchExchangeInfo, sampleExchange(), decodeExchangeInfo);
}

TEST(ReplyCodec, ScalarsReadBackThroughTheClient) {
    // Scalars are compared by value rather than by a second encoding. The -7 shows that the sign
    // is kept, and the enum is written as an integer that decodeInt can read.
    EXPECT_TRUE(decodeBool(encode(kCheckDB, true), kCheckDB));
    EXPECT_FALSE(decodeBool(encode(kCheckDB, false), kCheckDB));
    EXPECT_EQ(decodeInt(encode(kCloseDB, std::int32_t{-7}), kCloseDB), -7);
    EXPECT_EQ(decodeInt(encode(kModifyBlock, static_cast<eModifyBlockTypeResult>(2)), kModifyBlock), 2);
}

TEST(ReplyCodec, QuoteDetailsWithAndWithoutSubRecords) {
    stQuoteExt q;
    q.quote = patterned<stQuote_T>(20);
    // The product is cut to a byte: entry 86 is 258, which becomes 2. As 3 is odd, the 128 flags
    // still all differ, so a shift within the array shows.
    for (int i = 0; i < 128; ++i) q.change_flags[i] = static_cast<std::uint8_t>(i * 3);
    // The numbers follow one another so that two exchanged fields change the bytes. The single
    // negative one checks a signed field.
    q.change = 1, q.change_rate = 2, q.amplitude = 3, q.average_price = 4, q.entrust_ratio = 5;
    q.entrust_difference = -6, q.amount_delta = 7, q.deal_count_delta = 8, q.projected_volume = 9;
    q.limit_up = 10, q.limit_down = 11, q.bid_volume_sum = 12, q.ask_volume_sum = 13;
    // Neither sub-record is set yet, so this is the shortest form of the reply.
    expectRoundTrip(kFetchQuoteDataOne, q, decodeQuoteExt);

    // With just one of the two sub-records present, the decoder has to tell which it was: the
    // commodity must come back and the exchange must stay null.
    q.commodity = std::make_shared<stCommodity>(patterned<stCommodity>(21));
    auto decoded = decodeQuoteExt(encode(kFetchQuoteDataOne, q));
    ASSERT_TRUE(decoded->commodity);
    EXPECT_FALSE(decoded->exchange);

    // With both present, the exchange has to be read from where the commodity ends. Its second
    // interval text is then checked by value as well.
    q.exchange = std::make_shared<stExchangeInfo>(sampleExchange());
    expectRoundTrip(kFetchQuoteDataOne, q, decodeQuoteExt);
    decoded = decodeQuoteExt(encode(kFetchQuoteDataOne, q));
    ASSERT_TRUE(decoded->exchange);
    EXPECT_EQ(decoded->exchange->open_interval[1], "0930-1130");
}

TEST(ReplyCodec, TaggedValuesKeepTheirTypes) {
    // The values are picked to change if read with the wrong width or sign: 200 would be -56 as a
    // signed byte, 60000 would be -5536 in a signed 16-bit field, and 1 << 40 needs more than 32
    // bits. The last element is an empty any, which must keep its place in the list.
    const std::vector<std::any> values = {std::int8_t{-3},
                                          std::uint8_t{200},
                                          std::int16_t{-300},
                                          std::uint16_t{60000},
                                          std::int32_t{-70000},
                                          std::uint32_t{4000000000u},
                                          std::int64_t{-5},
                                          std::uint64_t{1ull << 40},
                                          1.5f,
                                          2.75,
                                          std::string("abc"),
                                          std::any{}};
    expectRoundTrip(kFetchStaticData, values, decodeTaggedValues);

    // Wide text goes in the code page and comes back as narrow text.
    const auto decoded =
        decodeTaggedValues(encode(kFetchStaticData, std::vector<std::any>{std::wstring(L"上海")}));
    // Stops the test before the element is indexed. The any_cast below throws if the element holds
    // another type, so it checks the type along with the text.
    ASSERT_EQ(decoded->size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>((*decoded)[0]), "\xc9\xcf\xba\xa3");

    // A type the client cannot hold goes as "not present", and the next
    // element is still read in place.
    const auto mixed = decodeTaggedValues(
        encode(kFetchStaticData, std::vector<std::any>{std::vector<int>{1}, std::int32_t{7}}));
    ASSERT_EQ(mixed->size(), 2u);
    EXPECT_FALSE((*mixed)[0].has_value());
    // Reading 7 here shows that the absent element took up exactly the space the decoder expects
    // of it.
    EXPECT_EQ(std::any_cast<std::int32_t>((*mixed)[1]), 7);
}

// Builds a cell whose neighbouring fields differ: n = 1 gives changed = true, direction 1, colour
// 2 and attribute 3, while n = 2 gives changed = false.
stTitleFetchData cell(int n, std::wstring text) {
    stTitleFetchData c;
    c.changed = n % 2 == 1;
    c.direction = n;
    c.colour = n + 1;
    c.attribute = n + 2;
    c.text = std::move(text);
    return c;
}

TEST(ReplyCodec, CellsAndListPages) {
    const std::vector<stTitleFetchData> cells = {cell(1, L"自选股"), cell(2, L"12.50")};
    expectRoundTrip(kFetchTitleData, cells, decodeCellList);
    // The round trip compares two encodings with each other, so the text itself is checked here
    // against the original.
    EXPECT_EQ(decodeCellList(encode(kFetchTitleData, cells))->at(0).text, L"自选股");

    stQuoteListFetchData page;
    page.count = 2;
    // The rows have different widths, two cells and then one, so each row's own length must be
    // carried. ids runs parallel to rows, with one id for each.
    page.rows = {std::make_shared<std::vector<stTitleFetchData>>(cells),
                 std::make_shared<std::vector<stTitleFetchData>>(std::vector{cell(3, L"x")})};
    page.ids = {600000, 600001};
    page.extra_ids = {0xFFFD8000u, 0xFFFD8001u};
    expectRoundTrip(kFetchTitleSortData, page,
                    [](const Message& m) { return decodeListPage(m, kFetchTitleSortData); });

    // An empty text keeps the client's "--".
    const auto empty = decodeCellList(encode(kFetchTitleData, std::vector{cell(4, L"")}));
    EXPECT_EQ(empty->at(0).text, L"--");
}

TEST(ReplyCodec, ChartResults) {
    stKchartFetchData k;
    k.items = {patterned<stHistory_T>(30), patterned<stHistory_T>(31)};
    // The begin and end flags get opposite values, so that exchanging them changes the message.
    k.count = 2, k.fetch_begin = true, k.fetch_end = false, k.begin_time = 1, k.end_time = 2,
    k.total_count = 3;
    // The same record goes out under both commands, as decodeKchart serves the two and is told
    // which to expect.
    expectRoundTrip(kFetchKchartData, k, [](const Message& m) { return decodeKchart(m, kFetchKchartData); });
    expectRoundTrip(kFetchKchartDataFromDB, k,
                    [](const Message& m) { return decodeKchart(m, kFetchKchartDataFromDB); });

    stMinchartFetchData mn;
    mn.items = {patterned<stMinute_T>(32)};
    mn.count = 1, mn.fetch_end = true, mn.time = 4, mn.begin_time = 5, mn.end_time = 6, mn.total_count = 7;
    // Values 4 to 10 run through the times, the total and the prices without a repeat, so no two
    // of these fields can trade places unnoticed.
    mn.last_close = 8, mn.high = 9, mn.low = 10;
    expectRoundTrip(kFetchMinchartData2, mn,
                    [](const Message& m) { return decodeMinchart(m, kFetchMinchartData2); });

    stDealchartFetchData d;
    d.items = {patterned<stDeal_T>(33), patterned<stDeal_T>(34)};
    d.count = 2, d.fetch_begin = true, d.begin_time = 11, d.end_time = 12, d.total_count = 13,
    d.last_close = 14;
    d.requested = true;
    expectRoundTrip(kFetchDealchartData, d, decodeDealchart);

    stPriceStatchartFetchData p;
    p.items = {patterned<stPriceStat_T>(35)};
    p.count = 1, p.last_close = 15, p.last = 16, p.volume = 17;
    expectRoundTrip(kFetchPriceStatchartData, p, decodePriceStatchart);

    stMarketMonitorFetchData mm;
    for (int i = 0; i < 2; ++i) {
        stMarketMonitorEvent e;
        // Adding i makes the two events differ in time and id, so their order in the list is
        // checked too.
        e.time = 20240102093000000ull + i, e.cid = 600000 + i, e.event_type = 3, e.price = 4, e.volume = 5;
        e.increase_ratio = 6, e.increase_speed = 7, e.direction = 2;
        e.name = L"浦发银行";
        // The second event has an empty name between two filled texts. It must still take up its
        // place, or the texts after it would be read into the wrong fields.
        e.event_name = i ? L"" : L"火箭发射";
        e.text = L"t";
        mm.events.push_back(e);
    }
    mm.count = 2, mm.fetch_begin = true, mm.begin_time = 18, mm.end_time = 19, mm.total_count = 20;
    expectRoundTrip(kFetchMarketMonitor, mm, decodeMarketMonitor);
}

TEST(ReplyCodec, IndicatorLists) {
    stIndexRankingFetchData r;
    r.count = 1;
    r.items = {{1, L"600000", 2, 3, L"指标", 4}, {5, L"", 6, 7, L"", 8}};
    expectRoundTrip(kFetchIndexRankingDataCode, r,
                    [](const Message& m) { return decodeIndexRanking(m, kFetchIndexRankingDataCode); });

    stUserIndex u;
    u.count = 2, u.type = 1;
    u.items = {{1, L"a", 100}, {2, L"b", 200}};
    expectRoundTrip(kGetUserIndex, u, decodeUserIndex);

    // The second item has no path: the client must not see the first one's.
    stUserIndexFile f;
    f.count = 2, f.type = 3;
    f.items = {{1, L"a", 2, L"/x/a.idx", 100}, {3, L"b", 4, L"", 200}};
    expectRoundTrip(kGetUserIndexFile, f, decodeUserIndexFile);
    // Checked by value because a path carried over from the first item is the very thing this case
    // is about.
    EXPECT_EQ(decodeUserIndexFile(encode(kGetUserIndexFile, f))->items[1].filepath, L"");
}

TEST(ReplyCodec, DefaultRecordsReadAsTheClientsDefaults) {
    // What the host sends when a call fails.
    EXPECT_EQ(decodeCommodity(encode(kFetchCommodityDataOne, stCommodity{}), kFetchCommodityDataOne)->scale,
              stCommodity{}.scale);
    // 255 is the status of a record nobody has filled, so a client reading the reply to a failed
    // call sees that value and not 0.
    EXPECT_EQ(decodeMarketStatus(encode(kFetchMarketStatus, stMarketStatus_T{}))->market_status, 255);
    // An empty list must come back as a list with no elements, not as a null pointer.
    EXPECT_TRUE(decodeTitleList(encode(kFetchAllTitle, std::vector<stTitle>{}))->empty());
}

// ---- Incoming messages ---------------------------------------------------

TEST(IncomingMessages, KindSlotsChooseTheMessageIds) {
    struct Row {
        eDataType_T kind;
        std::uint32_t pull, push;
    };
    // The kinds with a slot of their own get consecutive pairs, pull first and push one higher:
    // the fourth row is 65 + 2 * 3 = 71 and 72. The last four rows, an unnamed 7 and a negative
    // kind among them, all share 81 and 82.
    const Row rows[] = {{DATATYPE_QUOTE, 65, 66},
                        {DATATYPE_SORT, 67, 68},
                        {DATATYPE_FULLSORT, 69, 70},
                        {DATATYPE_DEAL, 71, 72},
                        {DATATYPE_MARKETMONITOR, 73, 74},
                        {DATATYPE_PRICESTAT, 75, 76},
                        {DATATYPE_MINUTE, 77, 78},
                        {DATATYPE_HISTORY, 79, 80},
                        {static_cast<eDataType_T>(0), 81, 82},
                        {static_cast<eDataType_T>(7), 81, 82},
                        {DATATYPE_HISTORYMINUTE, 81, 82},
                        {static_cast<eDataType_T>(-1), 81, 82}};
    for (const auto& r : rows) {
        EXPECT_EQ(dataArrivalMessageId(kindSlot(r.kind), false), r.pull) << r.kind;
        EXPECT_EQ(dataArrivalMessageId(kindSlot(r.kind), true), r.push) << r.kind;
    }
}

TEST(IncomingMessages, DataArrivalCarriesTheSignalArgumentsInOrder) {
    // Each argument has its own value, so the reads below fix the order as well as the widths. The
    // message comes to 56 bytes: 8 of header, 12 for the id list, 12 for kind, period and rows, 16
    // for the two times and 8 for the last two.
    const Message m = encodeDataArrival(78, {600000, 600001}, DATATYPE_HISTORYMINUTE, PERIOD_TIMESHARE, -240,
                                        20240102093000000ull, 30010101000000000ull, 2, 0xFFFFFFF0u);
    feedgate::ByteReader in(m);
    EXPECT_EQ(in.u32(), 78u);
    // The second header word is the size of the whole message, header included.
    EXPECT_EQ(in.u32(), m.size());
    EXPECT_EQ(in.u32(), 2u);
    EXPECT_EQ(in.u32(), 600000u);
    EXPECT_EQ(in.u32(), 600001u);
    EXPECT_EQ(in.u32(), 12u);
    EXPECT_EQ(in.u32(), 11u);
    EXPECT_EQ(in.i32(), -240);
    EXPECT_EQ(in.u64(), 20240102093000000ull);
    EXPECT_EQ(in.u64(), 30010101000000000ull);
    EXPECT_EQ(in.i32(), 2);
    EXPECT_EQ(in.u32(), 0xFFFFFFF0u);
    EXPECT_TRUE(in.ok());
    // Together with ok(), this shows that the reads above cover the message exactly, with nothing
    // missing and nothing left over.
    EXPECT_EQ(in.remaining(), 0u);
}

TEST(IncomingMessages, EventNoticeFlagsNullWideAndEmptyNarrowText) {
    struct Row {
        const wchar_t* wide;
        std::string narrow;
        std::vector<std::uint8_t> texts;  // the bytes between the int and the last u32
    };
    // Each text is a flag byte followed, when the flag is 1, by its bytes and a NUL. Wide text
    // tells null (0) from empty (1, 0), but an empty narrow text is flagged absent. The last row
    // shows wide text going out in the code page, two bytes for one character.
    const Row rows[] = {
        {nullptr, "", {0, 0}},
        {L"", "", {1, 0, 0}},
        {L"true", "body", {1, 't', 'r', 'u', 'e', 0, 1, 'b', 'o', 'd', 'y', 0}},
        {L"上", "", {1, 0xC9, 0xCF, 0, 0}},
    };
    for (const auto& r : rows) {
        const Message m = encodeEventNotice(NOTICE_URL_FETCHED, 42, r.wide, r.narrow, 9);
        feedgate::ByteReader in(m);
        EXPECT_EQ(in.u32(), kEventNoticeMessage);
        EXPECT_EQ(in.u32(), m.size());
        EXPECT_EQ(in.u32(), 100u);
        EXPECT_EQ(in.i32(), 42);
        // Reads as many bytes as the row expects, so a text of another length makes the final u32
        // or remaining() wrong. The "true"/"body" row has 12 text bytes in a message of 32.
        std::vector<std::uint8_t> texts(r.texts.size());
        in.bytes(texts.data(), texts.size());
        EXPECT_EQ(texts, r.texts);
        EXPECT_EQ(in.u32(), 9u);
        EXPECT_EQ(in.remaining(), 0u);
    }
}

TEST(IncomingMessages, FetchDataAndUserIndexNotices) {
    Message m = encodeFetchDataNotice({}, DATATYPE_MINUTE, PERIOD_TIMESHARE, 5, NOTICE_REQUEST_FAILED);
    feedgate::ByteReader in(m);
    EXPECT_EQ(in.u32(), kFetchDataNoticeMessage);
    // The size word is read only to move past it.
    in.u32();
    EXPECT_EQ(in.u32(), 0u);  // empty id list
    EXPECT_EQ(in.u32(), 4u);
    EXPECT_EQ(in.u32(), 11u);
    EXPECT_EQ(in.u32(), 5u);
    // The notice kind comes last in this message, whereas in the event notice it follows the
    // header directly.
    EXPECT_EQ(in.u32(), 102u);
    EXPECT_EQ(in.remaining(), 0u);

    m = encodeUserIndexNotice(-1, 2);
    // A new reader is needed, as the first one has reached the end of the previous message.
    feedgate::ByteReader u(m);
    EXPECT_EQ(u.u32(), kUserIndexNoticeMessage);
    // Four 4-byte words: id, size and the two ints.
    EXPECT_EQ(u.u32(), 16u);
    EXPECT_EQ(u.i32(), -1);
    EXPECT_EQ(u.i32(), 2);
}

// ---- Request arguments -----------------------------------------------------

TEST(RequestArgs, FlaggedTextTellsNullFromEmpty) {
    // Three texts back to back: 0 is null, then 1, 0 is empty, then 1, C9, CF, 0 is one character.
    // Each read starts where the last one stopped, so the checks below depend on their order.
    const std::uint8_t bytes[] = {0, 1, 0, 1, 0xC9, 0xCF, 0};
    ArgReader in(bytes, sizeof bytes);
    EXPECT_FALSE(in.wideText().has_value());
    EXPECT_EQ(in.wideText(), std::wstring());
    EXPECT_EQ(in.wideText(), std::wstring(L"上"));
    EXPECT_TRUE(in.ok());
}

TEST(RequestArgs, ShortOrLyingRequestsFailTheReader) {
    struct Row {
        const char* what;
        std::vector<std::uint8_t> bytes;
        void (*read)(ArgReader&);
    };
    // Each row breaks off in a different way. The count in the third is 0x7FFFFFFF, low byte
    // first, with just four bytes behind it, so the count has to be held against what is left. The
    // fourth announces two descriptions but brings 8 bytes.
    const Row rows[] = {
        {"u32 cut short", {1, 2, 3}, [](ArgReader& in) { in.u32(); }},
        {"text without its NUL", {1, 'a', 'b'}, [](ArgReader& in) { in.narrowText(); }},
        {"count beyond the bytes", {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}, [](ArgReader& in) { in.u32List(); }},
        {"title descs cut short",
         {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
         [](ArgReader& in) { in.titleDescList(); }},
        {"user info cut short", std::vector<std::uint8_t>(1000, 'a'), [](ArgReader& in) { in.userInfo(); }},
    };
    for (const auto& r : rows) {
        ArgReader in(r.bytes.data(), r.bytes.size());
        // The value read is dropped, since a short request is reported through ok() alone.
        r.read(in);
        EXPECT_FALSE(in.ok()) << r.what;
    }
}

}  // namespace
}  // namespace feedhost
