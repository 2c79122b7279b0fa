/*
 * Feeds the record decoders input that is too short, too long or badly counted, and checks that a
 * refusal raises the fault count by one and leaves the expected texts in lastDecodeFault(). The
 * count goes on rising through the process, so the tests compare its difference and never its
 * absolute value.
 */
#include "feedgate/api/decode_fault.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/api/fault_report.h"
#include "feedgate/api/record_codec.h"

namespace {

using feedgate::ByteReader;

// Swallows the report lines during a test; the tests read the count and the last fault instead.
class PipeDecodeFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    fgapi::setFaultSink([](const std::string&) {});
  }
  void TearDown() override { fgapi::setFaultSink(nullptr); }
};

// One refused input with the two texts its report must carry.
struct Row {
  const char* name;
  std::function<bool()> decode;  // must refuse
  std::string what;
  std::string why;
};

// Each refusal is reported exactly once, with what and why.
void expectReportedOnce(const Row& row) {
  SCOPED_TRACE(row.name);
  const auto before = fgapi::faultCount();
  EXPECT_FALSE(row.decode());
  EXPECT_EQ(fgapi::faultCount() - before, 1u);
  const auto fault = feedgate::lastDecodeFault();
  EXPECT_EQ(fault.what, row.what);
  EXPECT_EQ(fault.why, row.why);
}

TEST_F(PipeDecodeFaults, EveryRefusalIsReportedOnce) {
  const std::vector<uint8_t> quote = feedgate::EncodeRecord(stQuote_T{});
  const std::vector<uint8_t> bytes(100, 0);
  // The lambdas hold references to the buffers above, so the rows must run before this test
  // returns.
  const Row rows[] = {
      {"record one byte short",
       [&] {
         ByteReader in(quote.data(), quote.size() - 1);
         stQuote_T q;
         return feedgate::Decode(in, q);
       },
       "record stQuote_T", "needs 240 bytes, 239 present"},
      {"market-monitor head cut",
       [&] {
         ByteReader in(bytes.data(), 32);
         stMarketMonitorEvent e;
         return feedgate::DecodeHead(in, e);
       },
       "record stMarketMonitorEvent head", "needs 33 bytes, 32 present"},
      {"list longer than its bytes",
       [&] {
         // 100 / 20 allows 5 records, so 6 is the smallest count refused.
         ByteReader in(bytes.data(), bytes.size());
         std::vector<stFullSort_T> items;
         return feedgate::DecodeList<stFullSort_T>(in, 6, items);
       },
       "list of 20-byte records", "count 6 needs 120 bytes, 100 present"},
      {"list count beyond any buffer",
       [&] {
         // SIZE_MAX * 1088 would wrap, so the expected text has no "needs" part.
         ByteReader in(bytes.data(), bytes.size());
         std::vector<stUserInfo> items;
         return feedgate::DecodeList<stUserInfo>(in, SIZE_MAX, items);
       },
       "list of 1088-byte records", "count " + std::to_string(SIZE_MAX) + ", 100 bytes present"},
      {"buffer not the record's size",
       [&] {
         // One byte too many is refused too: the size must match exactly.
         stDeal_T d;
         return feedgate::DecodeRecord(bytes.data(), 45, d);
       },
       "record of 44 bytes", "buffer of 45 bytes"},
  };
  for (const Row& row : rows) expectReportedOnce(row);
}

// A reader that already failed was reported by whoever failed it; later
// decodes on it refuse silently, and a list decode reports only its count.
TEST_F(PipeDecodeFaults, ARefusalIsNotReportedAgainDownstream) {
  // 30 bytes hold one 24-byte record and leave 6 for the next.
  const std::vector<uint8_t> bytes(30, 0);
  ByteReader in(bytes.data(), bytes.size());
  stPriceStat_T first, second;
  ASSERT_TRUE(feedgate::Decode(in, first));
  const auto before = fgapi::faultCount();
  EXPECT_FALSE(feedgate::Decode(in, second));  // 6 bytes left
  // The reader has already failed, so this refusal adds no report.
  EXPECT_FALSE(feedgate::Decode(in, second));
  std::vector<stPriceStat_T> items;
  // A failed reader has 0 bytes remaining, so a count of 1 is too long, but DecodeList reports
  // only while the reader is ok.
  EXPECT_FALSE(feedgate::DecodeList<stPriceStat_T>(in, 1, items));
  EXPECT_EQ(fgapi::faultCount() - before, 1u);
  // Still the text of the first refusal.
  EXPECT_EQ(feedgate::lastDecodeFault().why, "needs 24 bytes, 6 present");
}

}  // namespace
