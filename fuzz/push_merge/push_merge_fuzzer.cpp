// Two consumers of pushed market data. The first byte picks one:
//  even: the rest is a received frame, handed to the network channels as
//        the transport would (push frames reach the push channel's
//        consistency check and matching; the rest the pull channel's);
//  odd:  a commodity type and scale, then full quotes (240 bytes) or short
//        quotes (132 bytes, when bit 1 of the first byte is set) merged one
//        after the other into one cached record, whose sort value of every
//        column is read after each merge.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/api/record_codec.h"
#include "feedgate/wire/channels/network_io.h"
#include "feedgate/wire/channels/quote_merge.h"
#include "feedgate/wire/wire_codec.h"
#include "fuzz_support.h"

namespace fw = feedgate::wire;

namespace {

// Built on the first call and never deleted, so one NetworkIO serves every input and whatever
// state it keeps carries over from one to the next. The services are stubs that touch neither a
// clock, a log nor a network.
NetworkIO& channels() {
    static NetworkIO* io = [] {
        feedgate::channels::ChannelServices s;
        // A fixed time keeps the clock from making two runs of the same input differ.
        s.now = [] { return std::int64_t{1765500000}; };
        s.writeLogLevel = [] { return 0; };
        // Integer division: the id 1600000 used by the seeds gives market 1.
        s.idMarket = [](std::uint32_t id) { return static_cast<std::uint16_t>(id / 1000000); };
        s.getURLData = [](const std::string&, std::string&, const std::string&, int) { return false; };
        s.transport.start = [] {};
        s.transport.stop = [] {};
        // Reporting the full length tells the channels that everything was sent, though nothing
        // leaves the process.
        s.transport.send = [](const std::uint32_t*, const std::uint8_t*, std::int32_t length) { return length; };
        auto* io = new NetworkIO(s);
        io->Open();
        return io;
    }();
    return *io;
}

// Checks the remaining length before taking anything, so a short tail returns false and is left
// unread. The two using declarations put both namespaces' Decode overloads in reach, and the
// record type selects one.
template <typename Record>
bool next(fuzz::Input& in, Record& out) {
    if (in.left() < feedgate::RecordSize<Record>) return false;
    const std::string_view bytes = in.take(feedgate::RecordSize<Record>);
    feedgate::ByteReader reader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    using feedgate::Decode;
    using fw::Decode;
    return Decode(reader, out);
}

void merge(fuzz::Input& in, bool short_quotes) {
    // One record takes every merge of the input, so each quote lands on what the earlier ones
    // left. The commodity is filled in before the first merge and uses up three bytes: one for the
    // type, two for the scale.
    stQuoteExt cached;
    auto commodity = std::make_shared<stCommodity>();
    commodity->id = 1600000;
    commodity->type = in.byte();
    commodity->scale = in.u16();
    cached.commodity = commodity;
    // The cap of 64 bounds the time one input can take. With 500 bytes left and full quotes of
    // 240, two are merged and the last 20 bytes end the loop through next().
    for (int i = 0; i < 64 && in.left() > 0; ++i) {
        if (short_quotes) {
            fw::ShortQt q;
            if (!next(in, q)) break;
            MergeShortQuote(q, cached);
        } else {
            stQuote_T q;
            if (!next(in, q)) break;
            MergeQuote(q, cached);
        }
        // The values are dropped; reading them inside the loop covers each intermediate state, not
        // just the final one.
        for (int column = 0; column < kQuoteChangeFlagCount; ++column) GetQuoteSortValue(cached, column);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::processHome();
    channels();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::Input in(data + 1, size - 1);
    // Bit 0 selects the path and bit 1 matters only when bit 0 is set: 0 and 2 are frames, 1
    // merges full quotes, 3 merges short ones.
    if ((data[0] & 1) == 0) {
        const std::string_view frame = in.rest();
        channels()._signalResponse(reinterpret_cast<const std::uint8_t*>(frame.data()),
                                   static_cast<std::int32_t>(frame.size()));
    } else {
        merge(in, (data[0] & 2) != 0);
    }
    return 0;
}

// Seeds: pushed frames of each kind as the test market server sends them,
// and quote sequences for the merge.
void talvorFuzzSeeds(const fuzz::SeedSink& sink) {
    // Builds one complete, unsplit frame behind a zero picker byte, which sends the seed to the
    // channels. The caller passes the record count, so it has to fit the payload it encoded, as
    // with the two quotes of the first seed.
    auto frame = [](std::uint16_t type, std::uint16_t records, const feedgate::ByteWriter& payload) {
        stFrameHeader_T h;
        h.type = type;
        h.split_number = 1;
        h.split_end = 1;
        h.record_number = records;
        h.record_end = 1;
        std::vector<std::uint8_t> bytes;
        fw::EncodeHeader(bytes, h);
        bytes.insert(bytes.end(), payload.data().begin(), payload.data().end());
        return std::string(1, '\0') + std::string(bytes.begin(), bytes.end());
    };
    stQuote_T q{};
    q.cid = 1600000;
    q.time = 20261211100000000ULL;
    q.last = 1050;
    q.last_close = 1000;
    q.open = 1010;
    q.high = 1060;
    q.low = 990;
    q.amount = 2100000;
    q.volume = 20000;
    constexpr std::uint16_t kPush = fw::kFlagSubscriptionResponse;
    {
        feedgate::ByteWriter w;
        feedgate::Encode(w, q);
        feedgate::Encode(w, q);
        sink("push-quotes", frame(fw::kTypePushQuoteList | kPush, 2, w));
    }
    {
        feedgate::ByteWriter w;
        w.u32(1600000);
        fw::MinResp head{};
        // This count has to match the minutes encoded below, index 0 and then index 1; the frame
        // itself is still passed as one record.
        head.count = 2;
        fw::Encode(w, head);
        fw::Min m{};
        m.price = 1000;
        fw::Encode(w, m);
        m.index = 1;
        fw::Encode(w, m);
        sink("push-minutes", frame(fw::kTypePushMinute | kPush, 1, w));
    }
    {
        feedgate::ByteWriter w;
        w.u32(1600000);
        fw::DlResp head{};
        head.count = 1;
        fw::Encode(w, head);
        fw::Encode(w, fw::Dl{});
        sink("push-deals", frame(fw::kTypePushDeal | kPush, 1, w));
    }
    {
        feedgate::ByteWriter w;
        w.u32(1600000);
        w.u8(5);
        fw::HisResp head{};
        head.count = 1;
        fw::Encode(w, head);
        fw::Encode(w, fw::His{});
        sink("push-bars", frame(fw::kTypePushHistory | kPush, 1, w));
    }
    {
        feedgate::ByteWriter w;
        feedgate::Encode(w, q);
        // The response flag in place of the subscription one makes this an answer for the pull
        // channel.
        sink("pull-quotes", frame(fw::kTypeQuoteList | fw::kFlagResponse, 1, w));
    }
    for (int type : {1, 2, 8}) {
        // Laid out as the target reads it: the picker with only bit 0 set for full quotes, the
        // commodity type, then two bytes of scale. The quotes follow directly.
        std::string merge = {'\x01', static_cast<char>(type), 100, 0};
        feedgate::ByteWriter w;
        feedgate::Encode(w, q);
        q.last = 1040;
        q.volume = 20100;
        q.amount = 2200000;
        feedgate::Encode(w, q);
        merge.append(w.data().begin(), w.data().end());
        sink("merge-full-" + std::to_string(type), merge);
    }
    {
        // The picker 3 sets bits 0 and 1, so the records after the three commodity bytes are read
        // as short quotes.
        std::string merge = {'\x03', 1, 100, 0};
        fw::ShortQt s{};
        s.cid = 1600000;
        s.last = 1050;
        s.last_close = 1000;
        feedgate::ByteWriter w;
        fw::Encode(w, s);
        // The price goes from 50 above the last close of 1000 to 10 below it, so the second merge
        // changes the sign of the difference.
        s.last = 990;
        fw::Encode(w, s);
        merge.append(w.data().begin(), w.data().end());
        sink("merge-short", merge);
    }
}
