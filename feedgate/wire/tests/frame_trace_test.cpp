/*
 * Tests the text FormatFrameTrace renders for a frame, and the IncreaseRatio figure that quote
 * lines carry. A typical test encodes records into a payload, wraps it with frameOf, formats it
 * through trace and compares the result with hdr plus the expected record text. The comparison
 * covers the whole string, so field order, separators and line ends are pinned too. Later tests
 * use frames that claim more than their payload holds, or that would print very long texts, and
 * there they check the number of lines and the length.
 */
#include "feedgate/wire/frame_trace.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/wire/wire_codec.h"

namespace {

using namespace feedgate::wire;
using feedgate::ByteWriter;

// Header and payload stay apart because FormatFrameTrace takes them through separate pointers. The
// struct owns the bytes, so they outlive the call made in trace.
struct Frame {
  stFrameHeader_T header;
  std::vector<uint8_t> payload;
};

// The fixed values here must agree with the literals in hdr, and return_code keeps its default,
// which hdr expects to print as 0. The record number is not compared with the payload, which lets
// a test build a frame that contradicts itself.
Frame frameOf(uint16_t type, uint16_t records, std::vector<uint8_t> payload) {
  Frame f;
  f.header.type = type;
  f.header.serial_number = 9;
  f.header.split_number = 1;
  f.header.split_end = 1;
  f.header.record_number = records;
  f.header.record_end = 1;
  f.payload = std::move(payload);
  return f;
}

// The size argument is payload plus header, so a 4-byte payload is announced as 12. Level 1 prints
// every record of a block, which is why it is the default here.
std::string trace(const Frame& f, int level = 1) {
  return FormatFrameTrace(&f.header, f.payload.data(), f.payload.size(),
                          static_cast<int>(f.payload.size() + kFrameHeaderSize), level);
}

// Builds the header line expected for a frame from frameOf. The type is passed as text because the
// trace prints it as four lower-case hex digits: 0x000B has to be given as "000b".
std::string hdr(const char* type, int records, int size) {
  char line[256];
  std::snprintf(line, sizeof line,
                "size:%5d,FrmHdr:type=%s,serial_number=9,return_code=0,split_end=1,split_number=1,record_end=1,"
                "record_number=%d\r\n",
                size, type, records);
  return line;
}

template <typename T>
std::vector<uint8_t> enc(const T& r) {
  ByteWriter out;
  Encode(out, r);
  return out.take();
}

// List records sit back to back on the wire, so the parts are joined with nothing between them:
// two 4-byte MsReq make an 8-byte payload.
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Without a header the trace is the size field alone, with no line end. The size is right-aligned
// to five places, so 8 gets four leading spaces, while the six digits of 123456 widen the field
// instead of being cut.
TEST(FrameTrace, HeaderAloneAndSizeField) {
  stFrameHeader_T h;
  h.type = 0xC00B;
  EXPECT_EQ(FormatFrameTrace(nullptr, nullptr, 0, 8, 1), "size:    8,");
  EXPECT_EQ(FormatFrameTrace(&h, nullptr, 0, 123456, 1),
            "size:123456,FrmHdr:type=c00b,serial_number=0,return_code=0,split_end=0,split_number=0,record_end=0,"
            "record_number=0\r\n");
}

TEST(FrameTrace, RequestEntries) {
  QsReq qs;
  // ToWireBlockId narrows the id: 0xFFFFFFF0 prints as 262128, which is 0x3FFF0, its low 18 bits.
  // The FsReq below sets block_id directly, so 0xFFFC0000 prints in full as the unsigned
  // 4294705152.
  qs.block_id = ToWireBlockId(0xFFFFFFF0u);
  qs.title_id = 91;
  qs.direction = 1;
  qs.start_pos = 20;
  qs.rows = 30;
  qs.cid = 0;
  qs.time = 19700101080000000;
  MinReq min;
  min.cid = 600000;
  // day_offset and min_index share one 16-bit word on the wire, so the frame takes 8 + 4 + 2 + 4 =
  // 18 bytes. Different values show that neither spills into the other.
  min.day_offset = 2;
  min.min_index = 570;
  min.rows = 240;
  HisReq his;
  his.cid = 600000;
  // Negative values check that the sign survives: period travels in a single byte and must print
  // as -1, not 255.
  his.period = -1;
  his.time = 30010101000000000;
  his.rows = -120;
  FsReq fs;
  fs.block_id = 0xFFFC0000u;
  fs.title_id = 91;
  fs.start_pos = 0;
  fs.time = 0;
  fs.rows = 8;
  HisMinReq hm;
  hm.cid = 7;
  // The date and the match flag share one 32-bit word. 20240102 needs 25 bits, so a narrower date
  // part would print a different number.
  hm.start_date = 20240102;
  hm.match_start_date = 1;
  hm.days = 5;
  struct Row {
    Frame frame;
    std::string expected;
  };
  // Frame sizes are literals, so a record that grows or shrinks fails here as well: QlReq is 4 + 8
  // bytes, which makes 20 with the header.
  const Row rows[] = {
      {frameOf(0x0001, 2, cat({enc(MsReq{1, 0}), enc(MsReq{2, 7})})),
       hdr("0001", 2, 16) + "MsReq:market_id=1,reserve=0\r\nMsReq:market_id=2,reserve=7\r\n"},
      {frameOf(0x4002, 1, enc(QlReq{600000, 20240102093000000})),
       hdr("4002", 1, 20) + "QlReq:cid=600000,time=20240102093000000\r\n"},
      {frameOf(0x0003, 1, enc(qs)),
       hdr("0003", 1, 36) + "QsReq:block_id=262128,title_id=91,direction=1,start_pos=20,rows=30,cid=0,"
                            "time=19700101080000000\r\n"},
      {frameOf(0x0004, 1, enc(min)), hdr("0004", 1, 18) + "MinReq:cid=600000,day_offset=2,min_index=570,rows=240\r\n"},
      {frameOf(0x0005, 1, enc(DlReq{5, 20240102093000000, -50})),
       hdr("0005", 1, 24) + "DlReq:cid=5,start_time=20240102093000000,rows=-50\r\n"},
      {frameOf(0x0006, 1, enc(PsReq{5, 0})), hdr("0006", 1, 20) + "PsReq:cid=5,time=0\r\n"},
      {frameOf(0x0008, 1, enc(his)),
       hdr("0008", 1, 25) + "HisReq:cid=600000,period=-1,time=30010101000000000,rows=-120\r\n"},
      {frameOf(0x0009, 1, enc(fs)),
       hdr("0009", 1, 32) + "FsReq:block_id=4294705152,title_id=91,direction=0,start_pos=0,time=0,rows=8\r\n"},
      {frameOf(0x000B, 1, enc(MMReq{1, 20240102000000000, 100})),
       hdr("000b", 1, 22) + "MMReq:market_id=1,start_time=20240102000000000,rows=100\r\n"},
      {frameOf(0x000C, 1, enc(hm)), hdr("000c", 1, 20) + "HisMinReq:cid=7,match_start_date=1,start_date=20240102,days=5\r\n"},
  };
  for (const auto& row : rows) EXPECT_EQ(trace(row.frame), row.expected);
}

TEST(FrameTrace, SecretsAreMasked) {
  AuthReq auth;
  std::strcpy(auth.user, "zhang");
  std::strcpy(auth.password, "s3cret!");
  auth.type = 2;
  // Both strings sit in 32-byte fields, so the frame is 8 + 66 = 74 bytes whatever their length.
  // The separate find check still guards the password if the expected line is ever edited.
  const std::string authTrace = trace(frameOf(0x1001, 1, enc(auth)));
  EXPECT_EQ(authTrace, hdr("1001", 1, 74) + "AuthReq:user=zhang,password=***,type=2\r\n");
  EXPECT_EQ(authTrace.find("s3cret"), std::string::npos);

  // This record varies in length: 4 result bytes, 14 characters of cookie and a NUL make 19, or 27
  // with the header.
  const std::string answer = trace(frameOf(0x9001, 1, enc(AuthResp{0, "sid=TOPSECRET;"})));
  EXPECT_EQ(answer, hdr("9001", 1, 27) + "AuthResp:result=0,cookie=***\r\n");

  // A login payload is the bare cookie text with its NUL, so the bytes are written out by hand.
  std::vector<uint8_t> login = {'s', 'i', 'd', '=', 'X', ';', 0};
  EXPECT_EQ(trace(frameOf(0x1002, 1, login)), hdr("1002", 1, 15) + "LoginReq:cookie=***\r\n");
  EXPECT_EQ(trace(frameOf(0x9002, 1, enc(LoginResp{-1}))), hdr("9002", 1, 12) + "LoginResp:result=-1\r\n");
}

TEST(FrameTrace, MarketStatusAndFullQuoteLists) {
  Ms ms;
  ms.time = 20240102091500000;
  ms.market_id = 1;
  ms.market_status = 2;
  // Response records are indented with a tab, unlike request records. Later tests rely on this and
  // count tabs to count records.
  EXPECT_EQ(trace(frameOf(0x8001, 1, feedgate::EncodeRecord(ms))),
            hdr("8001", 1, 19) + "\tMs:time=20240102091500000,market_id=1,market_status=2\r\n");

  Qt q;
  q.cid = 600000;
  q.time = 20240102093000000;
  q.last = 1050;
  q.amount = 2000;
  q.volume = 100;
  // The value is printed twice: whole as 3 * 65536 + 5 = 196613, and at the end of the line split
  // into rise_count=5 from the low 16 bits and fall_count=3 from the high ones.
  q.open_interest = (3 << 16) | 5;
  q.last_close = 1000;
  q.open = 1001;
  q.high = 1060;
  q.low = 990;
  for (int i = 0; i < 5; ++i) {
    // Each level gets its own number, so a swapped side or a reversed order changes the line: buys
    // fall from 1049 to 1045 while sells rise from 1051 to 1055.
    q.buy_price[i] = 1049 - i;
    q.sell_price[i] = 1051 + i;
    q.buy_volume[i] = 10 + i;
    q.sell_volume[i] = 20 + i;
  }
  q.in_volume = 40;
  q.out_volume = 60;
  q.last_volume = 7;
  q.last_inout = 2;
  q.settle = kNoPrice;
  q.deal_count = 12;
  q.rank = 3;
  // increaseRatio is worked out from last and last_close: (1050 - 1000) * 10000 / 1000 = 500. The
  // kNoPrice in settle prints as the plain number 2147483647.
  const std::string line =
      "\tQt:cid=600000,time=20240102093000000,last=1050,volume=100,amount=2000,open_interest=196613,"
      "last_close=1000,open=1001,high=1060,low=990,buy_price=1049,1048,1047,1046,1045,"
      "sell_price=1051,1052,1053,1054,1055,buy_volume=10,11,12,13,14,,sell_volume=20,21,22,23,24,"
      "in_volume=40,out_volume=60,last_volume=7,last_inout=2,settle=2147483647,open_volume=0,close_volume=0,"
      "deal_count=12,income_rate=0,increase_speed=0,rank=3,increaseRatio=500,rise_count=5,fall_count=3;\r\n";
  EXPECT_EQ(trace(frameOf(0xC002, 1, feedgate::EncodeRecord(q))), hdr("c002", 1, 248) + line);
}

TEST(FrameTrace, BlockBodiesByLevel) {
  ByteWriter dl;
  DlResp head{20240102150000000, 20240102093000000, 20240102150000000, 3, 1000, 3};
  Encode(dl, head);
  for (int i = 0; i < 3; ++i) {
    Dl d;
    // The deals differ from one another so that the text shows which of them a level picked.
    d.time = 20240102093000000 + i * 1000;
    d.price = 1000 + i;
    d.amount = 100 * i;
    d.volume = i;
    d.trade_type1 = 2;
    d.trade_type2 = 5;
    d.deal_count = i + 1;
    d.interest_change = -i;
    feedgate::Encode(dl, d);
  }
  const Frame f = frameOf(0x8005, 1, dl.take());
  const std::string headLine =
      "DlResp:time=20240102150000000,begin_time=20240102093000000,end_time=20240102150000000,total_count=3,"
      "last_close=1000,count=3;\r\n";
  // Repeats the formulas of the loop above, so the two have to be changed together.
  auto dealLine = [](int i) {
    return "\tDl:time=" + std::to_string(20240102093000000 + i * 1000) + ",price=" + std::to_string(1000 + i) +
           ",amount=" + std::to_string(100 * i) + ",volume=" + std::to_string(i) +
           ",trade_type1=2,trade_type2=5,deal_count=" + std::to_string(i + 1) +
           ",interest_change=" + std::to_string(-i) + ",open_volume=0,close_volume=0;\r\n";
  };
  const std::string h = hdr("8005", 1, 8 + 32 + 3 * 44);
  // Level 1 prints all deals, level 2 the first and the last, level 3 none. The bare line end
  // closes the block at each level, even when no record was printed.
  EXPECT_EQ(trace(f, 1), h + headLine + dealLine(0) + dealLine(1) + dealLine(2) + "\r\n");
  EXPECT_EQ(trace(f, 2), h + headLine + dealLine(0) + dealLine(2) + "\r\n");
  EXPECT_EQ(trace(f, 3), h + headLine + "\r\n");

  // Level 2 with one record prints it once; with none only the head.
  ByteWriter one;
  Encode(one, PsResp{1, 1000, 1010, 50, 1});
  feedgate::Encode(one, Ps{1010, 20, 50, 3});
  EXPECT_EQ(trace(frameOf(0x8006, 1, one.take()), 2),
            hdr("8006", 1, 8 + 26 + 24) + "PsResp:time=1,last_close=1000,last=1010,volume=50,count=1;\r\n" +
                "\tPs:price=1010,in_volume=20,volume=50,deal_count=3;\r\n\r\n");
  ByteWriter none;
  Encode(none, HisResp{1, 2, 3, 0, 0});
  EXPECT_EQ(trace(frameOf(0x8008, 1, none.take()), 2),
            hdr("8008", 1, 36) + "HisResp:time=1,begin_time=2,end_time=3,total_count=0,count=0;\r\n\r\n");
}

TEST(FrameTrace, EveryBodyRecordKind) {
  ByteWriter min;
  Encode(min, MinResp{5, 6, 7, 240, 1000, 1010, 990, 1});
  Min m;
  m.offset = 1;
  m.index = 570;
  m.price = 1001;
  m.amount = 9;
  m.volume = 8;
  m.open_interest = 4;
  m.red_green = 3;
  // 70000 does not fit in 16 bits, so it shows that the lead keeps its high bits inside its packed
  // 32-bit word.
  m.index_lead = 70000;
  Encode(min, m);
  EXPECT_EQ(trace(frameOf(0x8004, 1, min.take())),
            hdr("8004", 1, 8 + 40 + 34) +
                "MinResp:time=5,begin_time=6,end_time=7,total_count=240,last_close=1000,high=1010,low=990,count=1;\r\n"
                "\tMin:offset=1,index=570,price=1001,amount=9,volume=8,open_interest=4,red_green=3,"
                "index_lead=70000;\r\n\r\n");

  ByteWriter hisMin;  // type 12 prints its head line only
  Encode(hisMin, MinResp{5, 6, 7, 1, 0, 0, 0, 1});
  // The record is really there and counts towards the size, so its line is left out by the
  // formatter and not for lack of data.
  Encode(hisMin, HisMin{});
  EXPECT_EQ(trace(frameOf(0x800C, 1, hisMin.take())),
            hdr("800c", 1, 8 + 40 + 26) +
                "MinResp:time=5,begin_time=6,end_time=7,total_count=1,last_close=0,high=0,low=0,count=1;\r\n\r\n");

  ByteWriter his;
  Encode(his, HisResp{1, 2, 3, 4, 1});
  His bar;
  bar.time = 20240102000000000;
  bar.close = 1;
  bar.amount = 2;
  bar.volume = 3;
  bar.open_interest = 4;
  bar.last_close = 5;
  bar.open = 6;
  bar.high = 7;
  bar.low = 8;
  feedgate::Encode(his, bar);
  EXPECT_EQ(trace(frameOf(0xC008, 1, his.take())),
            hdr("c008", 1, 8 + 28 + 48) + "HisResp:time=1,begin_time=2,end_time=3,total_count=4,count=1;\r\n" +
                "\tHis:time=20240102000000000,close=1,amount=2,volume=3,open_interest=4,last_close=5,open=6,high=7,"
                "low=8;\r\n\r\n");

  ByteWriter mm;
  Encode(mm, MMResp{1, 2, 3, 9, 1});
  Encode(mm, MM{20240102093001000, 600000, 4, 1050, 777, 25, -3});
  EXPECT_EQ(trace(frameOf(0x800B, 1, mm.take())),
            hdr("800b", 1, 8 + 28 + 33) + "MMResp:time=1,begin_time=2,end_time=3,total_count=9,count=1;\r\n" +
                "\tMM:time=20240102093001000,cid=600000,event_type=4,price=1050,volume=777,increase_ratio=25,"
                "increase_speed=-3;\r\n\r\n");

  FsResp block;
  block.time = 11;
  block.count = 1;
  // One item still makes a full block of 170 bytes: 8 of time, 2 of count and eight slots of 20.
  // The seven unused slots are not printed.
  block.items = {Fs{600000, 1000, 1100, 1000}};
  ByteWriter fs;
  ASSERT_TRUE(Encode(fs, block));
  EXPECT_EQ(trace(frameOf(0x8009, 1, fs.take())),
            hdr("8009", 1, 178) + "FsResp:time=11,count=1;\r\n\tFs:cid=600000,last_close=1000,last=1100,"
                                  "sort_data=1000;\r\n\r\n");

  ShortQt s;
  s.cid = 1;
  s.time = 2;
  // A last price of 0 makes increaseRatio print 0, where the plain formula would give -10000.
  s.last = 0;
  s.last_close = 1000;
  s.last_volume = 5;
  s.last_inout = 1;
  s.entrust_ratio = -12;
  // The value lies outside the 32-bit range, so narrowing it anywhere on the way would change the
  // printed number.
  s.entrust_difference = -3000000000LL;
  ByteWriter qs;
  Encode(qs, QsResp{7, 1});
  Encode(qs, s);
  EXPECT_EQ(trace(frameOf(0x800A, 1, qs.take())),
            hdr("800a", 1, 8 + 10 + 132) + "QsResp:time=7,count=1;\r\n" +
                "\tQt:cid=1,time=2,last=0,volume=0,amount=0,open_interest=0,last_close=1000,open=0,high=0,low=0,"
                "in_volume=0,out_volume=0,last_volume=5,last_inout=1,settle=0,open_volume=0,close_volume=0,"
                "deal_count=0,income_rate=0,increase_speed=0,rank=0,entrust_ratio=-12,"
                "entrust_difference=-3000000000,increaseRatio=0;\r\n\r\n");
}

TEST(FrameTrace, BlockEntryPrintsOnceWhateverTheRecordNumber) {
  ByteWriter ps;
  // The header says two records but the body is a single head with no items. How many records a
  // block prints depends on the count inside the body, not on the header.
  Encode(ps, PsResp{1, 2, 3, 4, 0});
  const std::string once = "PsResp:time=1,last_close=2,last=3,volume=4,count=0;\r\n\r\n";
  EXPECT_EQ(trace(frameOf(0x8006, 2, ps.take())), hdr("8006", 2, 34) + once);

  // An 8 KB deal body claiming the largest record number: each deal once.
  ByteWriter dl;
  // (8192 - 32) / 44 gives 185 whole deals, with the remainder dropped.
  const uint16_t deals = (8192 - kDlRespSize) / kDlSize;
  Encode(dl, DlResp{1, 2, 3, deals, 0, deals});
  for (int i = 0; i < deals; ++i) feedgate::Encode(dl, Dl{});
  const std::string text = trace(frameOf(0x8005, kMaxRecordNumber, dl.take()));
  // A deal line holds exactly one tab, so tabs count deals. Printing the block again for each
  // claimed record would give a multiple of 185.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), deals);
  EXPECT_LT(text.size(), 200u * deals);
}

TEST(FrameTrace, OneFramesTraceIsBounded) {
  // A quote list whose every record prints a long line: the text stops near
  // the bound and says so.
  const size_t quotes = 2000;
  std::vector<uint8_t> payload;
  for (size_t i = 0; i < quotes; ++i) {
    const auto one = feedgate::EncodeRecord(Qt{});
    payload.insert(payload.end(), one.begin(), one.end());
  }
  // 2000 lines pass 262144 bytes once they average 132, which the field names of a quote line
  // alone exceed.
  const std::string text = trace(frameOf(0x8002, quotes, payload));
  EXPECT_GE(text.size(), kMaxFrameTrace);
  // The text may run over the bound by the line that crosses it and by the marker; 2048 bytes
  // leave room for both.
  EXPECT_LT(text.size(), kMaxFrameTrace + 2048);
  const std::string marker = "\t(trace cut at 262144 bytes)\r\n";
  ASSERT_GT(text.size(), marker.size());
  EXPECT_EQ(text.substr(text.size() - marker.size()), marker);

  // History blocks step through the payload and print overlapping bars; the
  // bound holds there too.
  ByteWriter his;
  const uint16_t bars = 1000;
  Encode(his, HisResp{1, 2, 3, bars, bars});
  for (int i = 0; i < bars; ++i) feedgate::Encode(his, His{});
  // One pass over 1000 bars prints roughly 90 KB, well under the bound. The largest record number
  // is what drives the text up to the cut.
  const std::string history = trace(frameOf(0x8008, kMaxRecordNumber, his.take()));
  EXPECT_LT(history.size(), kMaxFrameTrace + 2048);
  EXPECT_NE(history.find("trace cut"), std::string::npos);

  // A small frame is never cut.
  EXPECT_EQ(trace(frameOf(0x8001, 1, feedgate::EncodeRecord(Ms{}))).find("trace cut"), std::string::npos);
}

TEST(FrameTrace, NeverReadsPastThePayload) {
  ByteWriter dl;
  Encode(dl, DlResp{1, 2, 3, 9, 0, 9});  // claims 9 deals, holds 1
  feedgate::Encode(dl, Dl{});
  // Nine deals would need 32 + 9 * 44 = 428 bytes, but the payload has 76. The count in the head
  // must therefore be held against the bytes that are left.
  const Frame f = frameOf(0x8005, 1, dl.take());
  const std::string text = trace(f, 1);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 1);
  // Level 2 does not print a last record that is not there.
  const std::string level2 = trace(f, 2);
  EXPECT_EQ(std::count(level2.begin(), level2.end(), '\t'), 1);

  // A list whose record number exceeds its payload stops at the last whole
  // record, and a head cut short prints nothing.
  EXPECT_EQ(trace(frameOf(0x0001, 3, enc(MsReq{1, 0}))), hdr("0001", 3, 12) + "MsReq:market_id=1,reserve=0\r\n");
  // 31 bytes are one short of a DlResp head, so the header line stands alone. Type 7 prints
  // nothing from its body; its 64 bytes show only in the size.
  EXPECT_EQ(trace(frameOf(0x8005, 1, std::vector<uint8_t>(31))), hdr("8005", 1, 39));
  EXPECT_EQ(trace(frameOf(0x8007, 4, std::vector<uint8_t>(64))), hdr("8007", 4, 72));
}

TEST(FrameTrace, IncreaseRatio) {
  struct Row {
    int32_t last, last_close, ratio;
  };
  // The ratio is (last - last_close) * 10000 / last_close, rounded: 998 * 10000 / 3 = 3326666.67
  // gives 3326667. A zero in either price gives 0, which also avoids dividing by a zero
  // last_close.
  const Row rows[] = {{0, 1000, 0},     {1050, 1000, 500},  {950, 1000, -500},  {1000, 0, 0},
                      {1001, 3, 3326667}, {10005, 10000, 5}, {9995, 10000, -5}};
  for (const auto& r : rows) {
    EXPECT_EQ(IncreaseRatio(r.last, r.last_close), r.ratio) << r.last << "/" << r.last_close;
  }
  // The difference is 2 * 2147483647, more than 32 bits can hold, so the arithmetic has to run in
  // a wider type to reach -20000.
  EXPECT_EQ(IncreaseRatio(kNoPrice, -kNoPrice), -20000);
  EXPECT_EQ(IncreaseRatio(kNoPrice, 1), kNoPrice);  // clamped, not undefined
}

}  // namespace
