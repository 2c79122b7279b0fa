/*
 * Checks the codecs in two ways: against the struct's own memory, for every fixed record, and
 * against bytes written out by hand, for the packed words and the event head. The first relies on
 * a little-endian host whose struct layout matches the pipe format; the second does not depend on
 * the struct's layout. Cut buffers and impossible counts check that a refusal leaves the output as
 * promised and the reader failed.
 */
#include "feedgate/api/record_codec.h"

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

using feedgate::ByteReader;
using feedgate::ByteWriter;

// Fills a trivially copyable record with deterministic non-zero bytes, then
// repairs the padding so a round trip can compare byte for byte.
template <typename T>
T patterned(uint32_t seed) {
  // The same seed gives the same bytes on every run, since the standard fixes the output of
  // mt19937. Setting the lowest bit makes each byte odd, so a byte that the codec skips cannot
  // pass as a zero.
  T r;
  std::mt19937 gen(seed);
  auto* bytes = reinterpret_cast<unsigned char*>(&r);
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(gen() | 1);
  return r;
}

// Copies the whole object, padding included, so two records compare equal only if their padding
// does too.
template <typename T>
std::string bytesOf(const T& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof(T));
}

// Hides the record type behind a function, so that cases of different types fit in one array.
struct RoundTripCase {
  const char* name;
  size_t size;
  // Encodes a patterned record, checks the bytes equal the in-memory layout,
  // decodes them back and checks equality; then checks truncation fails.
  std::function<void()> run;
};

// repair is captured by value because the returned case runs after this call has ended. It clears
// the padding, which the pattern would otherwise fill with non-zero bytes.
template <typename T>
RoundTripCase caseFor(const char* name, std::function<void(T&)> repair = nullptr) {
  return {name, sizeof(T), [repair] {
            T original = patterned<T>(sizeof(T));
            if (repair) repair(original);
            const auto bytes = feedgate::EncodeRecord(original);
            ASSERT_EQ(bytes.size(), feedgate::RecordSize<T>);
            // The codec's bytes are the Windows layout, which this
            // little-endian build shares with the struct.
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), bytesOf(original));

            T decoded{};
            ASSERT_TRUE(feedgate::DecodeRecord(bytes.data(), bytes.size(), decoded));
            EXPECT_EQ(bytesOf(decoded), bytesOf(original));

            T untouched{};
            const std::string before = bytesOf(untouched);
            // One byte short must fail without touching the output, even though every field but
            // the last could be read.
            ByteReader shortReader(bytes.data(), bytes.size() - 1);
            EXPECT_FALSE(feedgate::Decode(shortReader, untouched));
            EXPECT_FALSE(shortReader.ok());
            EXPECT_EQ(bytesOf(untouched), before);
            // Refused by the size comparison, before any reader is made.
            EXPECT_FALSE(feedgate::DecodeRecord(bytes.data(), bytes.size() - 1, untouched));
          }};
}

TEST(RecordCodec, RoundTripEveryFixedRecord) {
  const RoundTripCase cases[] = {
      caseFor<stCommodity>("stCommodity", [](stCommodity& r) { std::memset(r.padding, 0, 3); }),
      caseFor<stBlock>("stBlock", [](stBlock& r) { std::memset(r.padding, 0, 2); }),
      caseFor<stMarketStatus_T>("stMarketStatus_T"),
      caseFor<stQuote_T>("stQuote_T"),
      caseFor<stFullSort_T>("stFullSort_T"),
      caseFor<stTitle>("stTitle"),
      caseFor<stTitleDesc>("stTitleDesc"),
      caseFor<stHistory_T>("stHistory_T"),
      caseFor<stMinute_T>("stMinute_T"),
      caseFor<stDeal_T>("stDeal_T"),
      caseFor<stPriceStat_T>("stPriceStat_T"),
      caseFor<stAllocate_T>("stAllocate_T"),
      caseFor<stDividedInfo_T>("stDividedInfo_T"),
      caseFor<stUserInfo>("stUserInfo"),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
  }
}

// time and close take 8 + 4 = 12 bytes, so amount lies at 12 to 19 and volume at 20 to 27. The
// first and last byte of each are checked.
TEST(RecordCodec, HistoryKeepsAmountBeforeVolume) {
  stHistory_T h;
  h.amount = 0x1111111111111111;
  h.volume = 0x2222222222222222;
  const auto bytes = feedgate::EncodeRecord(h);
  EXPECT_EQ(bytes[12], 0x11);
  EXPECT_EQ(bytes[19], 0x11);
  EXPECT_EQ(bytes[20], 0x22);
  EXPECT_EQ(bytes[27], 0x22);
}

TEST(RecordCodec, MarketMonitorHeadIs33PackedBytes) {
  stMarketMonitorEvent e;
  e.time = 20240102093000000;
  e.cid = 600000;
  e.event_type = 7;
  e.price = 1050;
  e.volume = 123456789;
  e.increase_ratio = -25;
  e.increase_speed = 13;
  ByteWriter out;
  feedgate::EncodeHead(out, e);
  ASSERT_EQ(out.size(), feedgate::kMarketMonitorHeadSize);
  EXPECT_EQ(out.data()[12], 7);  // event_type right after cid, no padding

  stMarketMonitorEvent back;
  // name is not part of the head, so decoding must leave it alone.
  back.name = L"kept";
  ByteReader in(out.data());
  ASSERT_TRUE(feedgate::DecodeHead(in, back));
  EXPECT_EQ(back.time, e.time);
  EXPECT_EQ(back.cid, e.cid);
  EXPECT_EQ(back.event_type, e.event_type);
  EXPECT_EQ(back.price, e.price);
  EXPECT_EQ(back.volume, e.volume);
  EXPECT_EQ(back.increase_ratio, e.increase_ratio);
  EXPECT_EQ(back.increase_speed, e.increase_speed);
  EXPECT_EQ(back.name, L"kept");

  // The same bytes with the last one withheld.
  ByteReader truncated(out.data().data(), 32);
  EXPECT_FALSE(feedgate::DecodeHead(truncated, back));
}

TEST(RecordCodec, ListCountBeyondBytesFailsWithoutAllocating) {
  ByteWriter out;
  for (int i = 0; i < 3; ++i) {
    stFullSort_T f;
    f.cid = i + 1;
    feedgate::Encode(out, f);
  }
  std::vector<stFullSort_T> items;
  {
    ByteReader in(out.data());
    ASSERT_TRUE(feedgate::DecodeList<stFullSort_T>(in, 3, items));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].cid, 3u);
    EXPECT_EQ(in.remaining(), 0u);
  }
  // The reader holds 3 * 20 = 60 bytes. 4 is one record too many, 2^30 would ask for 20 GiB, and
  // SIZE_MAX would wrap if it were multiplied.
  const size_t counts[] = {4, 1u << 30, SIZE_MAX};
  for (size_t count : counts) {
    // A new reader for each count, since a failed one refuses whatever follows.
    ByteReader in(out.data());
    EXPECT_FALSE(feedgate::DecodeList<stFullSort_T>(in, count, items)) << count;
    // items still held the three records decoded above on the first pass, so this also shows that
    // a refusal clears old content.
    EXPECT_TRUE(items.empty());
    EXPECT_FALSE(in.ok());
  }
}

TEST(ByteReader, FailureIsStickyAndReadsZero) {
  const uint8_t data[] = {1, 2, 3};
  ByteReader in(data, sizeof data);
  // Little-endian: the bytes 1, 2 read as 0x0201.
  EXPECT_EQ(in.u16(), 0x0201);
  EXPECT_EQ(in.u32(), 0u);  // only one byte left
  EXPECT_FALSE(in.ok());
  EXPECT_EQ(in.u8(), 0);  // sticky, even though a byte remains
  // One byte was left unread, but a failed reader reports none.
  EXPECT_EQ(in.remaining(), 0u);
}

}  // namespace

namespace {

// Two lowercase digits a byte, high half first, in buffer order; a little-endian number therefore
// shows its lowest byte first.
std::string hexOf(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// Values whose bytes differ make a wrong order or width visible in the text. Negative numbers
// appear in two's complement, so a 4-byte -2 is feffffff.
TEST(RecordCodec, GoldenBitWordsAndMarketMonitorHead) {
  stDeal_T d;
  d.time = 0x0102030405060708;
  d.price = -2;
  d.amount = 3;
  d.volume = 4;
  // 2 + (5 << 2) = 22 = 0x16 is the lowest byte and deal_count fills the other three: 0xABCDEF16,
  // written as 16efcdab.
  d.trade_type1 = 2;
  d.trade_type2 = 5;
  d.deal_count = 0xABCDEF;
  d.interest_change = -1;
  d.open_volume = 7;
  d.close_volume = 8;
  EXPECT_EQ(hexOf(feedgate::EncodeRecord(d)),
            "0807060504030201feffffff03000000000000000400000000000000"
            "16efcdabffffffff0700000008000000");

  stMinute_T m;
  m.time = 1;
  m.price = 2;
  m.amount = 3;
  m.volume = 4;
  m.average = 5;
  m.open_interest = 6;
  // The word is 0x12345681, written as 81563412. The top bit of red_green is set to show that it
  // stays within its byte.
  m.red_green = 0x81;
  m.index_lead = 0x123456;
  EXPECT_EQ(hexOf(feedgate::EncodeRecord(m)),
            "01000000000000000200000003000000000000000400000000000000050000000600000081563412");

  stQuote_T q;
  // The largest volume fills all 62 bits, and last_inout 2 sets the top bit alone, so the last
  // byte is binary 10111111, or bf.
  q.last_volume = (1ULL << 62) - 1;
  q.last_inout = 2;
  const auto quote = feedgate::EncodeRecord(q);
  EXPECT_EQ(hexOf(std::vector<uint8_t>(quote.begin() + 188, quote.begin() + 196)), "ffffffffffffffbf");

  stMarketMonitorEvent e;
  e.time = 0x1122334455667788;
  e.cid = 0xA1B2C3D4;
  e.event_type = 0x7E;
  e.price = -3;
  e.volume = 0x0102030405060708;
  e.increase_ratio = 0x10203040;
  // -256 is 0xFFFFFF00, so its bytes start with 00.
  e.increase_speed = -256;
  ByteWriter out;
  feedgate::EncodeHead(out, e);
  EXPECT_EQ(hexOf(out.data()),
            "8877665544332211d4c3b2a17efdffffff0807060504030201403020100"
            "0ffffff");
}

}  // namespace
