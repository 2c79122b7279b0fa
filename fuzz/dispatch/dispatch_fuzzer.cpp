// The dispatch of a received answer (and the request it answers) into the
// data managers, their buffers and the history database. The install is
// seeded from the test world once per process, in the process's temporary
// home. Input:
//   u8  flags: bit 0 a request is present, bit 1 from the push signal
//   u8  text length, then the request's text
//   when a request is present: 8-byte request header, u16 body length, body
//   8-byte answer header, then the answer body (the rest)
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/managers/quote_data_mgr.h"
#include "feedgate/netio/data_service.h"
#include "feedgate/netio/network_io_mgr.h"
#include "feedgate/wire/wire_codec.h"
#include "fuzz_support.h"
#include "seeded_install.h"

namespace fw = feedgate::wire;

namespace {

// Null until start() has run; the test entry relies on that to tell whether the world is already
// set up. Afterwards it points at the network manager owned by the shared data service.
NetworkIOMgr* g_mgr = nullptr;

// Seeds the install before the data service starts, then starts the service on stub transport
// callbacks, so the real dispatch code runs without a network.
void start() {
    fuzz::seedInstall();
    auto services = DataServiceChannelServices();
    // The clock is frozen so an input meets the same time on every run. It falls on the day that
    // the seeds use as kDay.
    services.now = [] { return std::int64_t{1765420200}; };  // 2025-12-11 10:30 in China
    services.writeLogLevel = [] { return 0; };
    services.transport.start = [] {};
    services.transport.stop = [] {};
    // Whatever is handed to this transport is dropped, and the caller gets 0 back.
    services.transport.send = [](const std::uint32_t*, const std::uint8_t*, std::int32_t) { return std::int32_t{0}; };
    services.transport.registerReceiver = nullptr;
    fuzz::dataService().Start(services);
    g_mgr = &fuzz::dataService().Network();
    CQuoteDataMgr::Instance().Reset();
}

// Takes one frame header off the input. The length is checked before anything is taken, and false
// means too few bytes or a header DecodeHeader refused; h must not be used then, and the caller
// drops the whole input.
bool header(fuzz::Input& in, stFrameHeader_T& h) {
    if (in.left() < fw::kFrameHeaderSize) return false;
    const std::string_view bytes = in.take(fw::kFrameHeaderSize);
    return fw::DecodeHeader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), h);
}

}  // namespace

// libFuzzer calls this once before the first input, so the slow seeding is not counted as part of
// a test case.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start();
    return 0;
}

// Unpacks one input and makes a single DispatchResponse call. Nothing is reset here between
// inputs, so what the managers and the database took from earlier inputs can still be there.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Covers a driver that calls this entry without the initializer.
    if (!g_mgr) start();
    fuzz::Input in(data, size);
    const std::uint8_t flags = in.byte();
    // The length is one byte, so the text is at most 255 bytes long.
    const std::string text(in.take(in.byte()));
    stFrameHeader_T request_header{};
    std::vector<std::uint8_t> request;
    const bool has_request = (flags & 1) != 0;
    if (has_request) {
        if (!header(in, request_header)) return 0;
        // The body length comes from this u16 and not from the header just decoded, so the two may
        // disagree and the managers must cope with that.
        const std::string_view body = in.take(in.u16());
        request.assign(body.begin(), body.end());
    }
    stFrameHeader_T answer_header{};
    if (!header(in, answer_header)) return 0;
    const std::string_view answer = in.rest();
    // Flags 1 is a pulled answer with its request, 3 a pushed one with its request, and 2 a push
    // with no request, for which both request pointers are null and the size is 0.
    g_mgr->DispatchResponse(has_request ? &request_header : nullptr, has_request ? request.data() : nullptr,
                            static_cast<std::int32_t>(request.size()), text, &answer_header,
                            reinterpret_cast<const std::uint8_t*>(answer.data()),
                            static_cast<std::int32_t>(answer.size()), (flags & 2) != 0);
    return 0;
}

// Seeds: request and answer pairs of every kind the managers take, for a
// stock of the test world.
void talvorFuzzSeeds(const fuzz::SeedSink& sink) {
    const auto id = static_cast<std::int32_t>(fuzz::worldStock());
    // Times are decimal YYYYMMDDHHMMSSmmm, so a time of day is simply added: kDay + 93000000 is
    // 09:30:00.000 and kDay + 150000000 is 15:00:00.000.
    constexpr std::int64_t kDay = 20251211000000000LL;
    // Builds the header of an answer or request that fits in one frame: split 1 ending at 1.
    auto head = [](std::uint16_t type, std::uint16_t records) {
        stFrameHeader_T h;
        h.type = type;
        h.split_number = 1;
        h.split_end = 1;
        h.record_number = records;
        h.record_end = 1;
        std::vector<std::uint8_t> out;
        fw::EncodeHeader(out, h);
        return std::string(out.begin(), out.end());
    };
    // Writes the layout that LLVMFuzzerTestOneInput reads, so both must change together. For
    // "minutes-pull" the bytes are 1 (request, no push), 2 (text length), "42", the request
    // header, the body length, the body, then the answer header and body. The text must stay
    // within 255 bytes.
    auto seed = [&](const std::string& name, bool push, const std::string& text, std::uint16_t req_type,
                    const feedgate::ByteWriter* req, std::uint16_t ans_type, std::uint16_t ans_records,
                    const feedgate::ByteWriter& ans) {
        std::string s;
        s.push_back(static_cast<char>((req ? 1 : 0) | (push ? 2 : 0)));
        s.push_back(static_cast<char>(text.size()));
        s += text;
        if (req) {
            s += head(req_type, 1);
            // Low byte first: a body of 300 bytes is written as 2C 01.
            s.push_back(static_cast<char>(req->data().size() & 0xFF));
            s.push_back(static_cast<char>(req->data().size() >> 8));
            s.append(req->data().begin(), req->data().end());
        }
        s += head(ans_type, ans_records);
        s.append(ans.data().begin(), ans.data().end());
        sink(name, s);
    };
    auto enc = [](const auto& record) {
        feedgate::ByteWriter w;
        fw::Encode(w, record);
        return w;
    };
    auto encBody = [](const auto& body) {
        feedgate::ByteWriter w;
        fw::EncodeBody(w, body);
        return w;
    };

    fw::MinReq min_req;
    min_req.cid = id;
    min_req.rows = -240;
    fw::MinBody minutes;
    minutes.head.time = minutes.head.end_time = kDay + 150000000;
    minutes.head.begin_time = kDay + 93000000;
    minutes.head.last_close = 1000;
    for (std::uint16_t i : {570, 571}) {
        fw::Min m;
        m.index = i;
        m.price = 1010;
        m.volume = 100;
        minutes.items.push_back(m);
    }
    // The counts are set by hand and must match the number of items pushed above.
    minutes.head.count = minutes.head.total_count = 2;
    // r is refilled for each later pair. That works because seed copies its bytes before
    // returning.
    auto r = enc(min_req);
    // The answer type is the request type with 0x8000 set: 4 gives 0x8004 here, and 0x4004 gives
    // 0xC004 in the push below.
    seed("minutes-pull", false, "42", 4, &r, 0x8004, 1, encBody(minutes));
    seed("minutes-push", true, "", 0x4004, &r, 0xC004, 1, encBody(minutes));

    fw::DlReq deal_req{id, kDay, -50};
    fw::DlBody deals;
    deals.head.begin_time = kDay + 93000000;
    deals.head.time = deals.head.end_time = kDay + 93100000;
    fw::Dl d;
    d.time = kDay + 93100000;
    d.price = 1001;
    d.volume = 100;
    // The same deal twice, so the seed also carries two records with an equal time.
    deals.items = {d, d};
    deals.head.count = deals.head.total_count = 2;
    r = enc(deal_req);
    seed("deals", false, "9", 5, &r, 0x8005, 1, encBody(deals));

    fw::HisReq his_req{id, 20, 0, -2};
    fw::HisBody bars;
    // Two daily bars, oldest first, for the two days before kDay.
    for (std::int64_t t : {20251209000000000LL, 20251210000000000LL}) {
        fw::His h;
        h.time = t;
        h.close = h.open = h.high = h.low = h.last_close = 1000;
        h.volume = 10;
        bars.items.push_back(h);
    }
    bars.head.count = bars.head.total_count = 2;
    r = enc(his_req);
    seed("history", false, "", 8, &r, 0x8008, 1, encBody(bars));

    stQuote_T quote;
    quote.cid = id;
    quote.time = kDay + 93500000;
    quote.last = 1234;
    r = enc(fw::QlReq{id, 0});
    seed("quotes", false, "", 2, &r, 0x8002, 1, enc(quote));
    // Same bytes as "quotes" except for the request's text.
    seed("quotes-block", false, "77", 2, &r, 0x8002, 1, enc(quote));
    // With no request the flags byte is 2 and the input goes straight from the text length to the
    // answer header.
    seed("quotes-realtime", true, "", 0, nullptr, 0xC802, 1, enc(quote));

    fw::Ms ms;
    ms.time = kDay + 91500000;
    ms.market_id = 1;
    ms.market_status = 1;
    r = enc(fw::MsReq{1, 0});
    // Unlike the other pairs, the answer type adds both 0x8000 and 0x4000 to the request type.
    seed("market-status", true, "", 1, &r, 0xC001, 1, enc(ms));

    fw::PsReq ps_req{id, 0};
    r = enc(ps_req);
    seed("price-stat", false, "", 6, &r, 0x8006, 1, enc(fw::PsResp{}));

    fw::MMBody events;
    events.items.resize(1);
    events.items[0].time = kDay + 94000000;
    events.items[0].cid = id;
    events.head.count = events.head.total_count = 1;
    r = enc(fw::MMReq{1, 0, -30});
    seed("monitor", true, "5", 0x400B, &r, 0xC00B, 1, encBody(events));

    fw::ShortQsBody page;
    page.head.time = kDay + 93500000;
    page.items.resize(1);
    page.items[0].cid = id;
    page.head.count = 1;
    fw::QsReq sort_req;
    // The block id is the block's row added to 0xFFFC0000, so row 5 would give 0xFFFC0005, which
    // is then converted to its wire form.
    sort_req.block_id = fw::ToWireBlockId(0xFFFC0000u + fuzz::world().blocks().front().row);
    sort_req.title_id = 91;
    sort_req.rows = 5;
    r = enc(sort_req);
    seed("sort-short", true, "", 0x400A, &r, 0xC00A, 1, encBody(page));

    // No request names the stock here, so the body starts with its id as a u32, followed by the
    // ordinary minutes body.
    feedgate::ByteWriter realtime;
    realtime.u32(static_cast<std::uint32_t>(id));
    fw::EncodeBody(realtime, minutes);
    seed("minutes-realtime", true, "", 0, nullptr, 0xC804, 1, realtime);
}
