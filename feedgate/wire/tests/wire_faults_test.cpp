/*
 * Drives damaged and intact frames through the wire decoders and checks both the verdict and the
 * fault report it leaves behind. Frames are built by hand so that the header can promise more than
 * the payload holds, then go through DecodeFrame and CheckFrame. The fault count and the last
 * fault are shared state outside the fixture, so the tests compare the count before and after
 * instead of expecting a fixed value.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/api/decode_fault.h"
#include "feedgate/api/fault_report.h"
#include "feedgate/wire/frame_trace.h"
#include "feedgate/wire/wire_codec.h"

namespace {

using namespace feedgate::wire;
using feedgate::ByteReader;
using feedgate::ByteWriter;

class WireDecodeFaults : public ::testing::Test {
 protected:
  // The sink discards the text, so expected refusals do not clutter the test output; the counter
  // and the last fault are still updated, and the tests read those.
  void SetUp() override {
    fgapi::setFaultSink([](const std::string&) {});
  }
  void TearDown() override { fgapi::setFaultSink(nullptr); }
};

// Nothing compares records with the payload here, which is what lets a test claim three records
// and supply bytes for fewer.
std::vector<uint8_t> faultFrameOf(uint16_t type, uint16_t records, const std::vector<uint8_t>& payload) {
  stFrameHeader_T h;
  h.type = type;
  h.split_end = 1;
  h.record_number = records;
  std::vector<uint8_t> frame;
  EncodeHeader(frame, h);
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

// Checks a received frame as the channels do: split, then check the body.
bool checkReceived(const std::vector<uint8_t>& frame) {
  FrameView view;
  if (!DecodeFrame(frame.data(), frame.size(), view)) return false;
  return CheckFrame(view);
}

// Builds one block of full size whatever count says: 8 + 2 head bytes and 8 * 20 zero bytes make
// 170. With count 9 the length check therefore passes and the count check is the one that refuses.
std::vector<uint8_t> fullSortBlock(uint16_t count) {
  ByteWriter out;
  out.i64(1);
  out.u16(count);
  out.zeros(kFsRespSlots * kFsSize);
  return out.take();
}

struct Row {
  const char* name;
  std::vector<uint8_t> frame;
  std::string what;
  std::string why;
};

// One row per text the frame decoders report; each refusal is reported
// exactly once, however many decoders it passed through.
TEST_F(WireDecodeFaults, EveryRefusalIsReportedOnce) {
  ByteWriter deals;
  // The last initializer is the head's count: it claims 3 deals while a single 44-byte record
  // follows, so the list check finds 132 bytes needed and 44 left.
  Encode(deals, DlResp{1, 2, 3, 4, 5, 3});
  feedgate::Encode(deals, Dl{});
  // Four result bytes and six cookie bytes get past the length check, leaving the missing NUL as
  // the only reason to refuse.
  ByteWriter noNul;
  noNul.i32(0);
  noNul.bytes("sid=1;", 6);
  const Row rows[] = {
      {"frame shorter than its header", {1, 0, 0, 0, 0}, "wire frame header", "5 bytes, the header needs 8"},
      {"body head cut", faultFrameOf(0x8004, 1, std::vector<uint8_t>(39)), "record MinResp", "needs 40 bytes, 39 present"},
      {"body count beyond its records", faultFrameOf(0x8005, 1, deals.data()), "list of 44-byte records",
       "count 3 needs 132 bytes, 44 present"},
      {"list beyond its payload", faultFrameOf(0x8001, 3, std::vector<uint8_t>(30)), "list of 11-byte records",
       "count 3 needs 33 bytes, 30 present"},
      {"request record cut", faultFrameOf(0x0004, 1, std::vector<uint8_t>(9)), "list of 10-byte records",
       "count 1 needs 10 bytes, 9 present"},
      {"full-sort block count above its slots", faultFrameOf(0x8009, 1, fullSortBlock(9)), "record FsResp",
       "count 9 above the 8 slots"},
      {"full-sort blocks beyond the payload", faultFrameOf(0x8009, 2, fullSortBlock(1)), "wire full-sort answer",
       "2 blocks need 340 bytes, 170 present"},
      {"authentication answer without NUL", faultFrameOf(0x9001, 1, noNul.data()), "record AuthResp",
       "cookie without its terminating NUL"},
      {"authentication answer cut", faultFrameOf(0x9001, 1, {1, 2, 3}), "record AuthResp", "needs 5 bytes, 3 present"},
      {"login answer cut", faultFrameOf(0x9002, 1, {1, 2}), "record LoginResp", "needs 4 bytes, 2 present"},
      {"login request without NUL", faultFrameOf(0x1002, 1, {'s', 'i', 'd'}), "wire login request",
       "cookie without its terminating NUL"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto before = fgapi::faultCount();
    EXPECT_FALSE(checkReceived(row.frame));
    // A difference of 2 would mean that an outer decoder reported again what an inner one had
    // already reported.
    EXPECT_EQ(fgapi::faultCount() - before, 1u);
    const auto fault = feedgate::lastDecodeFault();
    EXPECT_EQ(fault.what, row.what);
    EXPECT_EQ(fault.why, row.why);
  }
}

TEST_F(WireDecodeFaults, MissingBytesAreReported) {
  struct Case {
    const char* name;
    std::function<bool()> decode;
    std::string what, why;
  };
  // These cases call the decoders directly, because a frame held in a vector cannot pair a null
  // pointer with a nonzero size.
  const Case cases[] = {
      {"no header bytes",
       [] {
         stFrameHeader_T h;
         return DecodeHeader(nullptr, 8, h);
       },
       "wire frame header", "no bytes"},
      {"no payload behind its size",
       [] {
         FrameView view;
         view.header.type = 0x8005;
         view.payload_size = 12;
         return CheckFrame(view);
       },
       "wire frame", "no payload for 12 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = fgapi::faultCount();
    EXPECT_FALSE(c.decode());
    EXPECT_EQ(fgapi::faultCount() - before, 1u);
    EXPECT_EQ(feedgate::lastDecodeFault().what, c.what);
    EXPECT_EQ(feedgate::lastDecodeFault().why, c.why);
  }
}

// Accepted frames and the trace of a bad frame report nothing: the trace
// only looks, the decoder that handles the frame reports.
TEST_F(WireDecodeFaults, AcceptedFramesAndTracesReportNothing) {
  const auto before = fgapi::faultCount();
  ByteWriter deals;
  Encode(deals, DlResp{1, 2, 3, 4, 5, 1});
  feedgate::Encode(deals, Dl{});
  EXPECT_TRUE(checkReceived(faultFrameOf(0x8005, 1, deals.data())));
  // Eight is the largest count a block may carry, so this pins the accepted side of the limit that
  // count 9 breaks above.
  EXPECT_TRUE(checkReceived(faultFrameOf(0x8009, 1, fullSortBlock(8))));
  EXPECT_TRUE(checkReceived(BuildLoginFrame("sid=1;")));

  const auto cut = faultFrameOf(0x8004, 1, std::vector<uint8_t>(39));
  FrameView view;
  // Splitting succeeds although the body is one byte short of its 40-byte head, since only the
  // body decoders look that far; the trace then gets a frame that CheckFrame would refuse.
  ASSERT_TRUE(DecodeFrame(cut.data(), cut.size(), view));
  FormatFrameTrace(&view.header, view.payload, view.payload_size, static_cast<int>(cut.size()), 1);
  EXPECT_EQ(fgapi::faultCount(), before);
}

}  // namespace
