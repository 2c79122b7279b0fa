/*
 * Pins the header's byte layout and the rules around it: which lengths are refused, when a
 * response is complete, how request frames are built and stamped, how block ids are shifted and
 * which types belong to the push channel. Expected bytes and numbers are written out as literals,
 * so an encoder and decoder that shared the same mistake would still fail. The last test covers
 * the ordering and identity of the attend records.
 */
#include "feedgate/wire/frame_header.h"

#include <vector>

#include <gtest/gtest.h>

#include "feedgate/wire/wire_codec.h"

namespace {

using namespace feedgate::wire;

TEST(FrameHeader, BitFieldsRoundTripThroughTheirBytes) {
  struct Case {
    uint16_t type, serial;
    unsigned return_code, split_number, split_end, record_number, record_end;
    std::vector<uint8_t> bytes;
  };
  // In the first case split number 1 and split end 1 give the word 0x8100, and 200 records with
  // record_end give 0x80C8, low byte first. The second fills each bit-field to its maximum, so a
  // wrong shift or mask would show in a neighbour. The third is an open part with both end bits
  // clear.
  const Case cases[] = {
      {0x0002, 0x1234, 0, 1, 1, 200, 1, {0x02, 0x00, 0x34, 0x12, 0x00, 0x81, 0xC8, 0x80}},
      {0xC008, 0xFFFF, 0xFF, 0x7F, 1, 0x7FFF, 1, {0x08, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0x8005, 7, 3, 3, 0, 1, 0, {0x05, 0x80, 0x07, 0x00, 0x03, 0x03, 0x01, 0x00}},
      {0, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    stFrameHeader_T h;
    h.type = c.type;
    h.serial_number = c.serial;
    h.return_code = c.return_code;
    h.split_number = c.split_number;
    h.split_end = c.split_end;
    h.record_number = c.record_number;
    h.record_end = c.record_end;
    std::vector<uint8_t> bytes;
    EncodeHeader(bytes, h);
    EXPECT_EQ(bytes, c.bytes);

    stFrameHeader_T back;
    ASSERT_TRUE(DecodeHeader(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.type, c.type);
    EXPECT_EQ(back.serial_number, c.serial);
    EXPECT_EQ(back.return_code, c.return_code);
    EXPECT_EQ(back.split_number, c.split_number);
    EXPECT_EQ(back.split_end, c.split_end);
    EXPECT_EQ(back.record_number, c.record_number);
    EXPECT_EQ(back.record_end, c.record_end);
  }
}

TEST(FrameHeader, FramesShorterThanTheHeaderFail) {
  const std::vector<uint8_t> bytes(8, 0);
  FrameView frame;
  for (size_t length = 0; length < 8; ++length) {
    EXPECT_FALSE(DecodeFrame(bytes.data(), length, frame)) << length;
  }
  // The length is sufficient here, so only the null pointer can cause the failure.
  EXPECT_FALSE(DecodeFrame(nullptr, 8, frame));
  ASSERT_TRUE(DecodeFrame(bytes.data(), 8, frame));
  EXPECT_EQ(frame.payload_size, 0u);
}

TEST(FrameHeader, Completeness) {
  struct Case {
    unsigned split_number, split_end;
    bool complete;
  };
  // Split number 0 counts as complete even with split_end clear; for the other numbers split_end
  // decides, up to the 7-bit maximum of 127.
  const Case cases[] = {{0, 0, true}, {3, 0, false}, {3, 1, true}, {1, 1, true}, {127, 0, false}};
  for (const auto& c : cases) {
    stFrameHeader_T h;
    h.split_number = c.split_number;
    h.split_end = c.split_end;
    EXPECT_EQ(IsComplete(h), c.complete) << c.split_number << "/" << c.split_end;
  }
}

TEST(FrameHeader, RequestOfTwoHundredQuoteRecords) {
  std::vector<QlReq> records(200);
  for (size_t i = 0; i < records.size(); ++i) records[i].cid = static_cast<int32_t>(i + 1);
  auto frame = BuildRequestFrame(kTypeQuoteList, false, records);
  // 200 records of 12 bytes plus the 8-byte header.
  ASSERT_EQ(frame.size(), 2408u);
  FrameView view;
  ASSERT_TRUE(DecodeFrame(frame.data(), frame.size(), view));
  EXPECT_EQ(view.header.type, kTypeQuoteList);
  EXPECT_EQ(view.header.serial_number, 0);
  EXPECT_EQ(view.header.return_code, 0u);
  EXPECT_EQ(view.header.split_number, 1u);
  EXPECT_EQ(view.header.split_end, 1u);
  EXPECT_EQ(view.header.record_number, 200u);
  EXPECT_EQ(view.header.record_end, 1u);
  EXPECT_EQ(view.payload_size, 2400u);
  EXPECT_TRUE(CheckFrame(view));

  // The serial is patched into the finished frame, so the rest need not be encoded again.
  ASSERT_TRUE(WriteSerialNumber(frame, 0xBEEF));
  ASSERT_TRUE(DecodeFrame(frame.data(), frame.size(), view));
  EXPECT_EQ(view.header.serial_number, 0xBEEF);
  std::vector<uint8_t> tiny(3);
  EXPECT_FALSE(WriteSerialNumber(tiny, 1));
}

TEST(FrameHeader, SubscriptionFormAddsItsFlag) {
  EXPECT_EQ(MakeRequestHeader(kTypeMinute, true, 1).type, 0x4004);
  EXPECT_EQ(MakeRequestHeader(kTypeMinute, false, 1).type, 0x0004);
  // 0x8000 is one more than the 15-bit record number can hold. The builder must return an empty
  // frame, as the masked header field would read 0.
  EXPECT_TRUE(BuildRequestFrame(kTypeQuoteList, false, std::vector<QlReq>(0x8000)).empty());
}

TEST(FrameHeader, BlockIdsOnTheWire) {
  struct Case {
    uint32_t block, wire;
  };
  // Ids above 0xFFFC0000 wrap when 0x40000 is added: 0xFFFC0001 becomes 1 and 0xFFFFFFFF becomes
  // 0x3FFFF. The base itself and 600000 stay unchanged in both directions.
  const Case cases[] = {{0xFFFC0001u, 1u}, {0xFFFC0000u, 0xFFFC0000u}, {0xFFFFFFFFu, 0x3FFFFu},
                        {0xFFFD0001u, 0x10001u}, {600000u, 600000u}};
  for (const auto& c : cases) {
    EXPECT_EQ(ToWireBlockId(c.block), c.wire) << std::hex << c.block;
    EXPECT_EQ(FromWireBlockId(c.wire), c.block) << std::hex << c.wire;
  }
}

TEST(FrameHeader, PushChannelTypes) {
  EXPECT_TRUE(IsPushChannelType(0xC802));
  EXPECT_TRUE(IsPushChannelType(0x9000));
  EXPECT_FALSE(IsPushChannelType(0x9001));
  EXPECT_FALSE(IsPushChannelType(0xC002));
  // Only the response bit is removed; the subscription bit stays, so the answer leads back to the
  // subscribed form of the request.
  EXPECT_EQ(RequestCodeOf(0xC004), 0x4004);
}

TEST(AttendRecord, KeyOrderAndIdentity) {
  _stATTENDDATA a{true, 1, 600000, 4, 11, 3};
  _stATTENDDATA b{false, 1, 600000, 4, 11, 0};
  EXPECT_TRUE(SameItem(a, b));  // the push flag and count are not part of the key
  b.period = 0;
  EXPECT_FALSE(SameItem(a, b));
  EXPECT_TRUE(_stREQKEY(1, 5, 9, 9) < _stREQKEY(2, 0, 0, 0));  // market first
  EXPECT_TRUE(_stREQKEY(1, 5, 2, 9) < _stREQKEY(1, 5, 3, 0));
  // A key must not be less than itself, as ordered containers require of their comparison.
  EXPECT_FALSE(_stREQKEY(1, 5, 3, 0) < _stREQKEY(1, 5, 3, 0));
}

}  // namespace
