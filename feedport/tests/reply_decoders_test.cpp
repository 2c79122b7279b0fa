/*
 * Builds reply messages by hand and checks what the decoders make of them, with no pipe or host
 * involved. Most tests write a payload with ByteWriter in exactly the order the decoder reads it,
 * wrap it with message() and compare the decoded fields, so a change in a record's layout has to
 * be made here too. Two outcomes recur for bad input: a reply that is missing, cut short or under
 * another id gives a usable default object rather than null, while a sized record of unexpected
 * length is tolerated inside an otherwise good reply. Values sent are mostly chosen to differ from
 * the defaults, so that a field left unread shows up.
 */
#include "reply_decoders.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/api/byte_io.h"
#include "feedgate/api/record_codec.h"
#include "pipe_commands.h"
#include "pipe_message.h"

namespace feedport {
namespace {

using feedgate::ByteWriter;

// A reply message: the id, the total length, then the payload.
Reply message(std::uint32_t id, const ByteWriter& payload) {
    // The length word counts the header as well as the payload, so an empty payload still gives a
    // length of kHeaderSize. It is computed from whatever payload is passed in, which keeps the
    // header consistent even for payloads cut short on purpose.
    ByteWriter m;
    m.u32(id);
    m.u32(static_cast<std::uint32_t>(payload.size() + kHeaderSize));
    m.bytes(payload.data().data(), payload.size());
    return m.take();
}

// Zero-terminated text with no presence byte before it; an empty string is a single zero byte.
// Fields that may be absent use flagged() instead, and mixing up the two shifts everything after
// them by one byte.
void text(ByteWriter& w, const std::string& s) {
    w.bytes(s.data(), s.size());
    w.u8(0);
}
// Optional text: a byte of 1 and then the string. Tests write a lone zero byte for absent text,
// with no terminator after it.
void flagged(ByteWriter& w, const std::string& s) {
    w.u8(1);
    text(w, s);
}

// The id and the scale differ from the defaults of 0 and 100, so a decoder that returned a default
// record could not pass for one that copied this.
stCommodity sampleCommodity() {
    stCommodity c;
    c.code[0] = u'6';
    c.id = 600000;
    c.market = 1;
    c.scale = 1000;
    return c;
}

void sizedCommodity(ByteWriter& w, const stCommodity& c) {
    w.u32(kCommoditySize);
    feedgate::Encode(w, c);
}

// All four sessions are written, the unused ones with empty text but still with their three
// numbers. The truncation test cuts this payload at every byte and expects the default each time,
// so it must end exactly where the decoder stops reading: a surplus byte here would make that test
// fail.
void exchange(ByteWriter& w) {
    w.u32(1);
    text(w, "SH");
    text(w, "desc");
    w.u32(240);
    w.u32(570);
    w.u32(900);
    w.u32(2);
    const char* sessions[] = {"0930-1130", "1300-1500", "", ""};
    for (int i = 0; i < 4; ++i) {
        text(w, sessions[i]);
        w.u32(570 + i);
        w.u32(690 + i);
        w.u32(i);
    }
}

// A sized record as long as the record replaces it, a shorter one only its
// leading bytes; a longer one leaves it and the reader on its length word,
// and one whose bytes run out fails the reader.
TEST(ReplyDecoders, SizedRecordLengths) {
    stCommodity incoming = sampleCommodity();
    incoming.id = 1;
    incoming.scale = 100;
    const std::vector<std::uint8_t> before = feedgate::EncodeRecord(stCommodity{});
    const std::vector<std::uint8_t> sent = feedgate::EncodeRecord(incoming);
    struct Case {
        std::uint32_t length;  // the length word
        std::size_t present;   // bytes after it
        bool ok;
        std::size_t replaced;  // leading bytes of the record taken from the reply
        std::size_t position;  // the reader's position after
    };
    const std::size_t whole = kCommoditySize;
    // Positions include the 4-byte length word: a length of 8 ends at 4 + 8 = 12. The third row
    // ends at 0 although the call succeeds, because the length word is not consumed. The last row
    // announces a whole record but holds one byte less.
    const Case cases[] = {
        {kCommoditySize, whole, true, whole, 4 + whole},
        {8, 8, true, 8, 12},
        {kCommoditySize + 4, whole + 4, true, 0, 0},
        {kCommoditySize, whole - 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ByteWriter w;
        w.u32(c.length);
        std::vector<std::uint8_t> body(sent);
        // Cuts the encoded record to the bytes present, or pads it with zeros for the row that is
        // longer than the record.
        body.resize(c.present, 0);
        w.bytes(body.data(), body.size());
        const std::vector<std::uint8_t> bytes = w.take();
        feedgate::ByteReader in(bytes.data(), bytes.size());
        stCommodity record{};
        EXPECT_EQ(readSizedRecord(in, record), c.ok);
        // After a failed read neither the record nor the position is checked, so callers should
        // rely on neither.
        if (!c.ok) continue;
        std::vector<std::uint8_t> expected(before);
        // The expected record is the default one with its leading bytes overlaid by the sent ones.
        // For the 8-byte row everything from byte 8 on must still be the default.
        std::copy_n(sent.begin(), c.replaced, expected.begin());
        EXPECT_EQ(feedgate::EncodeRecord(record), expected);
        EXPECT_EQ(in.position(), c.position);
    }
}

TEST(ReplyDecoders, SizedCommodityIsCopiedAndMissingReplyGivesTheDefault) {
    ByteWriter p;
    sizedCommodity(p, sampleCommodity());
    const auto got = decodeCommodity(message(kFetchCommodityDataOne, p), kFetchCommodityDataOne);
    EXPECT_EQ(got->id, 600000u);
    EXPECT_EQ(got->scale, 1000u);
    EXPECT_EQ(got->code[0], u'6');

    // Three ways to have no usable reply: nothing at all, three bytes that cannot hold even the
    // id, and a well-formed message under another command's id. The last one carries a valid
    // commodity, so only the id check can reject it.
    for (const Reply& bad : {Reply{}, Reply{9, 0, 0}, message(kFetchCommodity, p)}) {
        const auto d = decodeCommodity(bad, kFetchCommodityDataOne);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->id, 0u);
        EXPECT_EQ(d->scale, 100u);
    }
    const auto status = decodeMarketStatus(Reply{});
    EXPECT_EQ(status->time, 0);
    EXPECT_EQ(status->market_id, 0);
    EXPECT_EQ(status->market_status, 255);
}

TEST(ReplyDecoders, ShortSizedRecordOverwritesOnlyItsLeadingBytes) {
    ByteWriter p;
    // The 8 bytes announced are just enough for the time. The status lies beyond them and keeps
    // its default of 255, which a zeroed record would not show.
    p.u32(8);
    p.i64(20240102000000000LL);
    const auto got = decodeMarketStatus(message(kFetchMarketStatus, p));
    EXPECT_EQ(got->time, 20240102000000000LL);
    EXPECT_EQ(got->market_status, 255);
}

TEST(ReplyDecoders, OversizedItemMakesItAndEveryLaterItemDefault) {
    stBlock first;
    first.id = 7;
    first.count = 3;
    ByteWriter p;
    p.u32(4);
    p.u32(kBlockSize);
    feedgate::Encode(p, first);
    // Since the reader stays on this word, the third and fourth items read the same 200 again and
    // are refused in turn. The list still has the announced 4 entries, and only the first has
    // data.
    p.u32(200);           // too long: not copied, position stays here
    p.zeros(200);         // the bytes the host meant
    const auto got = decodeBlockList(message(kFetchParentBlock, p), kFetchParentBlock);
    ASSERT_EQ(got->size(), 4u);
    EXPECT_EQ((*got)[0].id, 7u);
    for (std::size_t i = 1; i < got->size(); ++i) EXPECT_EQ((*got)[i].id, 0u);
}

// Quotes follow each other without length words, so a list is good only if count times kQuoteSize
// bytes are there. With 3 announced and 2 present the result is empty, not the 2 that would fit.
// The huge count must be refused before any storage is sized by it.
TEST(ReplyDecoders, ListCountsAreCheckedAgainstTheBytesPresent) {
    const struct {
        const char* what;
        std::uint32_t count;
        std::size_t itemBytes;
        std::size_t expected;
    } cases[] = {
        {"empty list", 0, 0, 0},
        {"two quotes", 2, 2 * kQuoteSize, 2},
        {"count beyond the bytes", 3, 2 * kQuoteSize, 0},
        {"huge count", 0xFFFFFFFFu, kQuoteSize, 0},
    };
    for (const auto& c : cases) {
        ByteWriter p;
        p.u32(c.count);
        for (std::size_t i = 0; i < c.itemBytes / kQuoteSize; ++i) feedgate::Encode(p, stQuote_T{});
        const auto got = decodeQuoteList(message(kFetchQuoteDataList, p), kFetchQuoteDataList);
        ASSERT_NE(got, nullptr) << c.what;
        EXPECT_EQ(got->size(), c.expected) << c.what;
    }
}

TEST(ReplyDecoders, CommodityFetchDataAndStates) {
    ByteWriter p;
    // Two counts come before the items. Both are 1 here, so this test would not notice if they
    // were swapped.
    p.u32(1);
    p.u32(1);
    sizedCommodity(p, sampleCommodity());
    const auto list = decodeCommodityFetchData(message(kFetchCommodityDataByMarketID, p), kFetchCommodityDataByMarketID);
    EXPECT_EQ(list->count, 1);
    ASSERT_EQ(list->items.size(), 1u);
    EXPECT_EQ(list->items[0].id, 600000u);

    ByteWriter s;
    s.u32(2);
    s.u32(11);
    s.u32(1);
    // A block inside a state has no length word, unlike the blocks of decodeBlockList. The second
    // state, with no blocks, then checks that reading resumes right after the first one's variable
    // part.
    feedgate::Encode(s, stBlock{});
    s.u32(12);
    s.u32(0);
    const auto states = decodeCommodityState(message(kFetchCommodityState, s));
    ASSERT_EQ(states->size(), 2u);
    EXPECT_EQ((*states)[0].id, 11u);
    EXPECT_EQ((*states)[0].blocks.size(), 1u);
    EXPECT_EQ((*states)[1].id, 12u);
    EXPECT_TRUE((*states)[1].blocks.empty());
}

TEST(ReplyDecoders, KchartWithoutItems) {
    ByteWriter p;
    // With bars present, they would stand between these two words. The closing total is
    // independent of both: 5 is reported although no bar is sent.
    p.u32(0);
    p.u32(0);
    p.u8(1);
    p.u8(0);
    p.u64(1);
    p.u64(2);
    p.u32(5);
    const auto k = decodeKchart(message(kFetchKchartDataFromDB, p), kFetchKchartDataFromDB);
    EXPECT_TRUE(k->items.empty());
    EXPECT_EQ(k->count, 0);
    EXPECT_TRUE(k->fetch_begin);
    EXPECT_FALSE(k->fetch_end);
    EXPECT_EQ(k->begin_time, 1u);
    EXPECT_EQ(k->end_time, 2u);
    EXPECT_EQ(k->total_count, 5);
}

TEST(ReplyDecoders, TaggedValues) {
    // Each value is a presence byte, a tag and then the data the tag calls for: 5 is followed by
    // an i32, 11 by a zero-terminated string. An absent value is the single byte 0, without a tag.
    // Nothing gives the size of an unknown tag's data, so it is placed last, where no later value
    // depends on it.
    ByteWriter p;
    p.u32(4);
    p.u8(1);
    p.u32(5);
    p.i32(7);
    p.u8(0);
    p.u8(1);
    p.u32(11);
    text(p, "abc");
    p.u8(1);
    p.u32(99);  // unknown tag: nothing more is read for it
    const auto v = decodeTaggedValues(message(kFetchStaticData, p));
    ASSERT_EQ(v->size(), 4u);
    EXPECT_EQ(std::any_cast<std::int32_t>((*v)[0]), 7);
    EXPECT_FALSE((*v)[1].has_value());
    EXPECT_EQ(std::any_cast<std::string>((*v)[2]), "abc");
    EXPECT_FALSE((*v)[3].has_value());
}

TEST(ReplyDecoders, CellsAndListPage) {
    ByteWriter p;
    p.u32(1);   // count
    p.u32(1);   // rows
    p.u32(2);   // cells
    p.u8(1);
    p.i32(2);
    p.i32(1);
    p.i32(0);
    // The two bytes are one character in GBK, so the text must be converted to wide characters and
    // not widened byte by byte.
    flagged(p, "\xca\xfd");  // 数
    p.u8(0);
    p.i32(0);
    p.i32(4);
    p.i32(0);
    p.u8(0);  // no text: keeps "--"
    p.u32(1);
    p.u32(600000);
    p.u32(0);
    const auto page = decodeListPage(message(kFetchTitleSortData, p), kFetchTitleSortData);
    ASSERT_EQ(page->rows.size(), 1u);
    const auto& row = *page->rows[0];
    ASSERT_EQ(row.size(), 2u);
    EXPECT_TRUE(row[0].changed);
    EXPECT_EQ(row[0].direction, 2);
    EXPECT_EQ(row[0].text, L"数");
    EXPECT_EQ(row[1].text, L"--");
    EXPECT_EQ(row[1].colour, 4);
    EXPECT_EQ(page->ids, std::vector<std::uint32_t>{600000});
    EXPECT_TRUE(page->extra_ids.empty());
}

TEST(ReplyDecoders, QuoteExtWithCommodityAndWithoutExchange) {
    ByteWriter p;
    stQuote_T q;
    q.last = 1234;
    feedgate::Encode(p, q);
    // Filler that the checks below don't look at, but it has to keep its size or every later field
    // moves. The check on ask_volume_sum, the last value before the optional parts, confirms that
    // all the offsets before it add up.
    p.zeros(128);
    for (int i = 0; i < 5; ++i) p.i32(i);
    p.i64(-1);
    p.u64(2);
    p.i32(3);
    p.u64(4);
    p.i32(1100);
    p.i32(900);
    p.u64(5);
    p.u64(6);
    p.u8(1);
    sizedCommodity(p, sampleCommodity());
    // A zero flag means there is no exchange, and the decoder reports that with a null pointer,
    // not with a default object.
    p.u8(0);
    const auto r = decodeQuoteExt(message(kFetchQuoteDataOne, p));
    EXPECT_EQ(r->quote.last, 1234);
    EXPECT_EQ(r->entrust_difference, -1);
    EXPECT_EQ(r->limit_down, 900);
    EXPECT_EQ(r->ask_volume_sum, 6u);
    ASSERT_NE(r->commodity, nullptr);
    EXPECT_EQ(r->commodity->id, 600000u);
    EXPECT_EQ(r->exchange, nullptr);
}

TEST(ReplyDecoders, UserIndexFileItemsStartFromTheirDefaults) {
    ByteWriter p;
    p.u32(2);
    p.u32(3);
    p.u32(2);
    p.u32(1);
    flagged(p, "a");
    p.u32(5);
    flagged(p, "/x/a.dat");
    p.i64(10);
    p.u32(2);
    flagged(p, "b");
    p.u32(5);
    // The absent path must come out empty. If one item object were reused for the whole list, the
    // path of the first item would show up here.
    p.u8(0);
    p.i64(11);
    const auto r = decodeUserIndexFile(message(kGetUserIndexFile, p));
    ASSERT_EQ(r->items.size(), 2u);
    EXPECT_EQ(r->items[0].filepath, L"/x/a.dat");
    EXPECT_EQ(r->items[1].filepath, L"");
    EXPECT_EQ(r->items[1].indextime, 11);
}

// Every strict prefix of a good reply lacks bytes its fields need: the
// decoder must give the default result, never read on or fill half.
TEST(ReplyDecoders, TruncatedRepliesGiveTheDefault) {
    struct Case {
        const char* what;
        PipeCommand id;
        std::function<void(ByteWriter&)> build;
        // Looks at the item list and some of the plain fields, so a result that is only half
        // filled does not count as the default.
        std::function<bool(const Reply&)> isDefault;
    };
    const Case cases[] = {
        {"exchange", kFetchExchangeInfo, exchange,
         [](const Reply& r) { auto e = decodeExchangeInfo(r); return e->code == 0 && e->name.empty() && e->trade_mins == 240; }},
        {"market monitor", kFetchMarketMonitor,
         [](ByteWriter& w) {
             // One event with an absent text between two present ones, followed by values that
             // belong to the reply as a whole. A cut in those closing values must also drop the
             // event, though it had been read completely by then.
             w.u32(1);
             w.u64(1);
             w.u32(2);
             w.u8(3);
             w.i32(4);
             w.i64(5);
             w.i32(6);
             w.i32(7);
             flagged(w, "n");
             w.u8(0);
             flagged(w, "t");
             w.i32(1);
             w.u32(1);
             w.u8(1);
             w.u8(1);
             w.u64(8);
             w.u64(9);
             w.u32(10);
         },
         [](const Reply& r) { auto m = decodeMarketMonitor(r); return m->events.empty() && m->count == 0; }},
        {"ranking", kFetchIndexRankingDataCode,
         [](ByteWriter& w) {
             w.u32(1);
             w.u32(1);
             w.u32(1);
             flagged(w, "600000");
             w.u32(1);
             w.u32(2);
             flagged(w, "x");
             w.u32(3);
         },
         [](const Reply& r) {
             auto m = decodeIndexRanking(r, kFetchIndexRankingDataCode);
             return m->items.empty() && m->count == 0;
         }},
        {"minutes", kFetchMinchartData,
         [](ByteWriter& w) {
             w.u32(1);
             feedgate::Encode(w, stMinute_T{});
             w.u32(1);
             w.u8(0);
             w.u8(1);
             w.i64(1);
             w.i64(2);
             w.i64(3);
             w.u32(4);
             w.i32(5);
             w.i32(6);
             w.i32(7);
         },
         [](const Reply& r) { auto m = decodeMinchart(r, kFetchMinchartData); return m->items.empty() && m->low == 0; }},
        {"user index", kGetUserIndex,
         [](ByteWriter& w) {
             w.u32(1);
             w.u32(1);
             w.u32(1);
             w.u32(9);
             flagged(w, "i");
             w.i64(3);
         },
         [](const Reply& r) { auto u = decodeUserIndex(r); return u->items.empty() && u->type == 0; }},
    };
    for (const auto& c : cases) {
        ByteWriter full;
        c.build(full);
        // Guards the loop below: if the whole reply also looked like the default, every cut would
        // pass without proving anything.
        EXPECT_FALSE(c.isDefault(message(c.id, full))) << c.what << ": the whole reply decodes";
        for (std::size_t n = 0; n < full.size(); ++n) {
            ByteWriter cut;
            // message() writes a length that matches the shortened payload, so the header gives no
            // hint of the cut and the decoder has to notice it while reading the fields. The cut
            // of 0 bytes is a reply with a bare header.
            cut.bytes(full.data().data(), n);
            EXPECT_TRUE(c.isDefault(message(c.id, cut))) << c.what << " cut at " << n;
        }
    }
}

TEST(ReplyDecoders, Scalars) {
    ByteWriter one, minus;
    one.u8(1);
    minus.i32(-3);
    EXPECT_TRUE(decodeBool(message(kCheckDB, one), kCheckDB));
    EXPECT_FALSE(decodeBool(message(kCheckDB, ByteWriter{}), kCheckDB));
    // The payload says true, so false can only come from the mismatched id.
    EXPECT_FALSE(decodeBool(message(kUserLogout, one), kCheckDB));
    EXPECT_EQ(decodeInt(message(kCloseDB, minus), kCloseDB), -3);
    // The single byte is 1, so a decoder that padded it with zeros would return 1 instead of 0.
    EXPECT_EQ(decodeInt(message(kCloseDB, one), kCloseDB), 0);  // too short for an i32
}

}  // namespace
}  // namespace feedport
