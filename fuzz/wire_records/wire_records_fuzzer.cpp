// The payload of a market-data frame: the consistency check of its records
// against the header, then the decoder of its frame type. Whatever a
// decoder accepts must encode back to the bytes it read. The input is the
// whole frame; the first byte picks a type of the table when the frame's
// own type is not in it, so mutations stay on the decoders.
#include <cstring>
#include <string>
#include <vector>

#include "feedgate/wire/frame_header.h"
#include "feedgate/wire/wire_codec.h"
#include "fuzz_support.h"

namespace fw = feedgate::wire;
using feedgate::ByteReader;
using feedgate::ByteWriter;

namespace {

// What was encoded again must be the front of the payload.
void sameBytes(const ByteWriter& again, const fw::FrameView& frame) {
    // The encoding may be shorter than the payload, so trailing bytes the decoder left unread are
    // accepted; a longer or differing one traps. With n at 0, memcmp is skipped, as an empty
    // vector's data pointer may be null.
    const std::size_t n = again.data().size();
    if (n > frame.payload_size || (n > 0 && std::memcmp(again.data().data(), frame.payload, n) != 0)) __builtin_trap();
}

// Decodes the frame's records and checks that they encode back to the same
// bytes.
template <typename T>
void records(const fw::FrameView& frame) {
    // A refused frame is a normal outcome for arbitrary input, so it just returns. Once accepted,
    // the number of decoded records must equal the header's record_number, and each is encoded in
    // order into one buffer for the comparison.
    std::vector<T> out;
    if (!fw::DecodeRecords(frame, out)) return;
    if (out.size() != frame.header.record_number) __builtin_trap();
    ByteWriter again;
    for (const T& r : out) fw::Encode(again, r);
    sameBytes(again, frame);
}

// The same round trip for payloads made of one head followed by its items. The number of items is
// not compared with the header's record_number here, because the head carries its own count.
template <typename Head, typename Item>
void body(const fw::FrameView& frame) {
    ByteReader in(frame.payload, frame.payload_size);
    fw::Body<Head, Item> decoded;
    if (!fw::DecodeBody(in, decoded)) return;
    ByteWriter again;
    fw::EncodeBody(again, decoded);
    sameBytes(again, frame);
}

// One row of the dispatch table. The instances of records and body share this signature, so a
// plain function pointer can hold any of them, as it can a lambda without captures.
struct TypeDecoder {
    std::uint16_t type;
    void (*decode)(const fw::FrameView& frame);
};

// A request and its response are separate rows, told apart by kFlagResponse. Row order matters to
// saved inputs: the fallback picks a row by the first byte modulo the row count, so with 24 rows a
// first byte of 25 selects row 1, the market status response. Adding or moving a row changes which
// decoder such an input reaches.
const TypeDecoder kTypes[] = {
    {fw::kTypeMarketStatus, records<fw::MsReq>},
    {fw::kTypeMarketStatus | fw::kFlagResponse, records<fw::Ms>},
    {fw::kTypeQuoteList, records<fw::QlReq>},
    {fw::kTypeQuoteList | fw::kFlagResponse, records<fw::Qt>},
    {fw::kTypeQuoteSort, records<fw::QsReq>},
    {fw::kTypeQuoteSort | fw::kFlagResponse, body<fw::QsResp, fw::Qt>},
    {fw::kTypeShortQuoteSort | fw::kFlagResponse, body<fw::QsResp, fw::ShortQt>},
    {fw::kTypeMinute, records<fw::MinReq>},
    {fw::kTypeMinute | fw::kFlagResponse, body<fw::MinResp, fw::Min>},
    {fw::kTypeHistoryMinute, records<fw::HisMinReq>},
    {fw::kTypeHistoryMinute | fw::kFlagResponse, body<fw::MinResp, fw::HisMin>},
    {fw::kTypeDeal, records<fw::DlReq>},
    {fw::kTypeDeal | fw::kFlagResponse, body<fw::DlResp, fw::Dl>},
    {fw::kTypePriceStat, records<fw::PsReq>},
    {fw::kTypePriceStat | fw::kFlagResponse, body<fw::PsResp, fw::Ps>},
    {fw::kTypeHistory, records<fw::HisReq>},
    {fw::kTypeHistory | fw::kFlagResponse, body<fw::HisResp, fw::His>},
    {fw::kTypeMarketMonitor, records<fw::MMReq>},
    {fw::kTypeMarketMonitor | fw::kFlagResponse, body<fw::MMResp, fw::MM>},
    {fw::kTypeFullSort, records<fw::FsReq>},
    {fw::kTypeFullSort | fw::kFlagResponse,
     [](const fw::FrameView& f) {
         // Full sort responses are checked for their block count only; they are not encoded back.
         std::vector<fw::FsResp> out;
         if (fw::DecodeFullSortBlocks(f, out) && out.size() != f.header.record_number) __builtin_trap();
     }},
    {fw::kTypeAuth, records<fw::AuthReq>},
    {fw::kTypeAuth | fw::kFlagResponse, records<fw::AuthResp>},
    {fw::kTypeLogin | fw::kFlagResponse, records<fw::LoginResp>},
};
constexpr std::size_t kCount = sizeof(kTypes) / sizeof(kTypes[0]);

}  // namespace

// Strips the selector byte, decodes the frame header, finds the row for the frame's type and runs
// its decoder. Input too short or malformed for DecodeFrame ends quietly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fw::FrameView frame;
    if (!fw::DecodeFrame(data + 1, size - 1, frame)) return 0;
    // Nothing here depends on what the check concludes, so the decoder also gets frames whose
    // records do not agree with the header.
    fw::CheckFrame(frame);
    const TypeDecoder* decoder = nullptr;
    // The subscription flag is masked out first, so a subscribing request finds the same row as a
    // plain one.
    for (const TypeDecoder& d : kTypes)
        if ((frame.header.type & ~fw::kFlagSubscription) == d.type) decoder = &d;
    if (!decoder) {
        decoder = &kTypes[data[0] % kCount];
        // Only the decoded view is changed, not the input bytes. The check runs again because the
        // frame now claims another type, and the same payload may be judged differently under it.
        frame.header.type = decoder->type;
        fw::CheckFrame(frame);
    }
    decoder->decode(frame);
    return 0;
}

// Seeds: a request and a response of every type, as the channels and the
// test market server encode them.
void talvorFuzzSeeds(const fuzz::SeedSink& sink) {
    // Wraps a payload in the header of a single, unsplit frame: part 1, marked as both the last
    // part and the last records. The leading zero is the selector byte, which goes unused for
    // these seeds because their types are all in the table.
    auto frame = [&](const std::string& name, std::uint16_t type, std::uint16_t records, const ByteWriter& payload) {
        stFrameHeader_T h;
        h.type = type;
        h.split_number = 1;
        h.split_end = 1;
        h.record_number = records;
        h.record_end = 1;
        std::vector<std::uint8_t> bytes;
        fw::EncodeHeader(bytes, h);
        bytes.insert(bytes.end(), payload.data().begin(), payload.data().end());
        sink(name, std::string(1, '\0') + std::string(bytes.begin(), bytes.end()));
    };
    // Repeats one item n times and states n as the header's record_number, which is what the
    // records check compares with.
    auto list = [&](const std::string& name, std::uint16_t type, const auto& item, int n) {
        ByteWriter w;
        for (int i = 0; i < n; ++i) fw::Encode(w, item);
        frame(name, type, static_cast<std::uint16_t>(n), w);
    };
    // Here the item count goes into the head and the header's record_number is 1: "min-resp" has
    // head.count 3 and one record. The head is taken by value so its count can be set, and the
    // response flag is added below, so callers pass the plain type.
    auto withBody = [&](const std::string& name, std::uint16_t type, auto head, const auto& item, int n) {
        head.count = static_cast<std::uint16_t>(n);
        ByteWriter w;
        fw::Encode(w, head);
        for (int i = 0; i < n; ++i) fw::Encode(w, item);
        frame(name, type | fw::kFlagResponse, 1, w);
    };
    constexpr std::uint16_t R = fw::kFlagResponse;
    list("ms-req", fw::kTypeMarketStatus, fw::MsReq{}, 2);
    fw::Ms ms{};
    list("ms-resp", fw::kTypeMarketStatus | R, ms, 2);
    list("ql-req", fw::kTypeQuoteList, fw::QlReq{}, 3);
    fw::Qt qt{};
    qt.cid = 1600000;
    qt.last = 1050;
    list("ql-resp", fw::kTypeQuoteList | R, qt, 2);
    list("qs-req", fw::kTypeQuoteSort, fw::QsReq{}, 1);
    withBody("qs-resp", fw::kTypeQuoteSort, fw::QsResp{}, qt, 2);
    withBody("sqs-resp", fw::kTypeShortQuoteSort, fw::QsResp{}, fw::ShortQt{}, 2);
    list("min-req", fw::kTypeMinute, fw::MinReq{}, 1);
    fw::Min min{};
    min.index = 3;
    min.price = 1000;
    withBody("min-resp", fw::kTypeMinute, fw::MinResp{}, min, 3);
    withBody("hismin-resp", fw::kTypeHistoryMinute, fw::MinResp{}, fw::HisMin{}, 2);
    list("dl-req", fw::kTypeDeal, fw::DlReq{}, 1);
    withBody("dl-resp", fw::kTypeDeal, fw::DlResp{}, fw::Dl{}, 2);
    list("ps-req", fw::kTypePriceStat, fw::PsReq{}, 1);
    withBody("ps-resp", fw::kTypePriceStat, fw::PsResp{}, fw::Ps{}, 2);
    list("his-req", fw::kTypeHistory, fw::HisReq{}, 1);
    withBody("his-resp", fw::kTypeHistory, fw::HisResp{}, fw::His{}, 2);
    list("mm-req", fw::kTypeMarketMonitor, fw::MMReq{}, 1);
    withBody("mm-resp", fw::kTypeMarketMonitor, fw::MMResp{}, fw::MM{}, 2);
    list("fs-req", fw::kTypeFullSort, fw::FsReq{}, 1);
    {
        // Two blocks are written and the header says 2, matching the count check in the table's
        // full sort row.
        fw::FsResp fs{};
        ByteWriter w;
        fw::Encode(w, fs);
        fw::Encode(w, fs);
        frame("fs-resp", fw::kTypeFullSort | R, 2, w);
    }
    list("auth-req", fw::kTypeAuth, fw::AuthReq{}, 1);
    list("auth-resp", fw::kTypeAuth | R, fw::AuthResp{}, 1);
    list("login-resp", fw::kTypeLogin | R, fw::LoginResp{}, 1);
}
