/*
 * Tests the binary codec from several sides. Records filled with patterned bytes are encoded,
 * compared with their memory image and decoded again. Whole frames built by responseFrame go
 * through DecodeFrame, which separates header and payload, and then through CheckFrame, which
 * decides whether the payload holds what the header and the counts in the body claim. Field lists
 * known at compile time are turned into text and compared with a table of names, offsets and
 * widths. dealBody and fsBlocks let a claimed count disagree with the bytes, which the rejection
 * tests depend on.
 */
#include "feedgate/wire/wire_codec.h"

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include <cxxabi.h>
#include <gtest/gtest.h>

#include "feedgate/wire/frame_trace.h"
#include "feedgate/wire/wire_layouts.h"

namespace {

using namespace feedgate::wire;
using feedgate::ByteReader;
using feedgate::ByteWriter;

// Fills a record with repeatable bytes. The "| 1" makes each byte odd and so never zero, which
// means a field the codec skips cannot pass for one left at zero. T must be plain data, since its
// memory is overwritten directly.
template <typename T>
T patterned(uint32_t seed) {
  T r;
  std::mt19937 gen(seed);
  auto* bytes = reinterpret_cast<unsigned char*>(&r);
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(gen() | 1);
  return r;
}

// Comparing memory images covers bit fields and reserved members without naming them. It suits
// packed records only, because padding bytes would be compared as well.
template <typename T>
std::string bytesOf(const T& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof(T));
}

// std::function hides the record type, so checks for many different types fit in one array.
struct Case {
  const char* name;
  std::function<void()> run;
};

// The codec's bytes equal the packed layout, decode restores every field,
// and one byte short fails without touching the output.
template <typename T>
Case packedCase(const char* name) {
  return {name, [] {
            // The seed depends only on the size, so each run sees the same bytes and a failure can
            // be repeated.
            const T original = patterned<T>(sizeof(T) * 7);
            ByteWriter out;
            Encode(out, original);
            ASSERT_EQ(out.size(), sizeof(T));
            // The wire puts the low byte first, so equality with the memory image also relies on
            // the host being little-endian.
            EXPECT_EQ(std::string(out.data().begin(), out.data().end()), bytesOf(original));

            T back{};
            ByteReader in(out.data());
            ASSERT_TRUE(Decode(in, back));
            EXPECT_EQ(bytesOf(back), bytesOf(original));
            EXPECT_EQ(in.remaining(), 0u);

            T untouched{};
            const std::string before = bytesOf(untouched);
            // With just the last byte withheld, the failure may come as late as the final field. A
            // decoder that stored fields as it read them would have changed the output by then.
            ByteReader shortIn(out.data().data(), out.size() - 1);
            EXPECT_FALSE(Decode(shortIn, untouched));
            EXPECT_EQ(bytesOf(untouched), before);
          }};
}

TEST(WireCodec, RoundTripEveryPackedRecord) {
  const Case cases[] = {
      packedCase<MsReq>("MsReq"),       packedCase<QlReq>("QlReq"),     packedCase<QsReq>("QsReq"),
      packedCase<MinReq>("MinReq"),     packedCase<DlReq>("DlReq"),     packedCase<PsReq>("PsReq"),
      packedCase<HisReq>("HisReq"),     packedCase<FsReq>("FsReq"),     packedCase<MMReq>("MMReq"),
      packedCase<HisMinReq>("HisMinReq"), packedCase<AuthReq>("AuthReq"), packedCase<Min>("Min"),
      packedCase<HisMin>("HisMin"),     packedCase<MM>("MM"),           packedCase<ShortQt>("ShortQt"),
      packedCase<Ms>("Ms"),             packedCase<Qt>("Qt"),           packedCase<Dl>("Dl"),
      packedCase<Ps>("Ps"),             packedCase<His>("His"),         packedCase<Fs>("Fs"),
      packedCase<QsResp>("QsResp"),     packedCase<MinResp>("MinResp"), packedCase<DlResp>("DlResp"),
      packedCase<PsResp>("PsResp"),     packedCase<HisResp>("HisResp"), packedCase<MMResp>("MMResp"),
  };
  for (const auto& c : cases) {
    // A failed ASSERT leaves only the current lambda, so the remaining records still run. The
    // lambda's source lines are shared by all types, so this name is what tells which record
    // failed.
    SCOPED_TRACE(c.name);
    c.run();
  }
}

TEST(WireCodec, HisReqFieldOffsets) {
  HisReq r;
  r.cid = 1;
  r.period = -3;
  // Eight different byte values make the order visible: time starts at offset 5 with its low byte
  // 0x08 and ends at 12 with 0x01. Before it, period -3 is the single byte 0xFD at offset 4; after
  // it, rows -100 is 0xFFFFFF9C, so offset 13 holds 0x9C.
  r.time = 0x0102030405060708;
  r.rows = -100;
  ByteWriter out;
  Encode(out, r);
  ASSERT_EQ(out.size(), 17u);
  EXPECT_EQ(out.data()[4], 0xFD);
  EXPECT_EQ(out.data()[5], 0x08);
  EXPECT_EQ(out.data()[12], 0x01);
  EXPECT_EQ(out.data()[13], 0x9C);
}

TEST(WireCodec, BodiesRoundTrip) {
  MinBody min;
  min.head.time = 20240102150000000;
  min.head.count = 3;
  for (int i = 0; i < 3; ++i) {
    // Each item has its own seed, so items that come back swapped or repeated are noticed.
    Min m = patterned<Min>(i + 1);
    min.items.push_back(m);
  }
  ByteWriter out;
  EncodeBody(out, min);
  // A body is the head followed directly by its records: 40 + 3 * 34 = 142 bytes.
  ASSERT_EQ(out.size(), kMinRespSize + 3 * kMinSize);
  MinBody back;
  ByteReader in(out.data());
  ASSERT_TRUE(DecodeBody(in, back));
  EXPECT_EQ(back.head.time, min.head.time);
  ASSERT_EQ(back.items.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bytesOf(back.items[i]), bytesOf(min.items[i]));

  FsResp block;
  block.time = 20240102093000000;
  block.count = 2;
  block.items = {patterned<Fs>(1), patterned<Fs>(2)};
  ByteWriter fsOut;
  ASSERT_TRUE(Encode(fsOut, block));
  // The block has a fixed size whatever its count, with the slots after the two items filled up.
  // The decoder has to consume those slots too, which the check for 0 remaining bytes confirms, or
  // a following block would be read from the wrong place.
  ASSERT_EQ(fsOut.size(), kFsRespSize);
  FsResp fsBack;
  ByteReader fsIn(fsOut.data());
  ASSERT_TRUE(Decode(fsIn, fsBack));
  EXPECT_EQ(fsBack.count, 2);
  ASSERT_EQ(fsBack.items.size(), 2u);
  EXPECT_EQ(bytesOf(fsBack.items[1]), bytesOf(block.items[1]));
  EXPECT_EQ(fsIn.remaining(), 0u);

  // The negative result checks the sign, and the cookie must come back without the NUL that ends
  // it on the wire.
  AuthResp auth{-2, "sid=abc;"};
  ByteWriter authOut;
  Encode(authOut, auth);
  AuthResp authBack;
  ByteReader authIn(authOut.data());
  ASSERT_TRUE(Decode(authIn, authBack));
  EXPECT_EQ(authBack.result, -2);
  EXPECT_EQ(authBack.cookie, "sid=abc;");

  LoginResp login{5};
  ByteWriter loginOut;
  Encode(loginOut, login);
  LoginResp loginBack;
  ByteReader loginIn(loginOut.data());
  ASSERT_TRUE(Decode(loginIn, loginBack));
  EXPECT_EQ(loginBack.result, 5);
}

// A response frame of the given type: header with record_number, then body.
std::vector<uint8_t> responseFrame(uint16_t type, uint16_t record_number, const std::vector<uint8_t>& body) {
  // Fields not set here keep their defaults. Nothing compares record_number with the body, so
  // callers can produce contradictory frames.
  stFrameHeader_T h;
  h.type = type;
  h.split_end = 1;
  h.record_number = record_number;
  std::vector<uint8_t> frame;
  EncodeHeader(frame, h);
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

// The head states claimed deals while present deals follow it. dealBody(5, 2) promises 5 * 44 =
// 220 bytes of records and delivers 88.
std::vector<uint8_t> dealBody(uint16_t claimed, int present) {
  ByteWriter out;
  DlResp head;
  head.count = claimed;
  Encode(out, head);
  for (int i = 0; i < present; ++i) feedgate::Encode(out, patterned<Dl>(i + 1));
  return out.take();
}

// Each block is written at full size, 8 + 2 + 8 * 20 = 170 bytes, whatever count it states. A
// count of 9 therefore has to be refused for its value, not for missing bytes.
std::vector<uint8_t> fsBlocks(int blocks, uint16_t count_of_first) {
  ByteWriter out;
  for (int b = 0; b < blocks; ++b) {
    out.i64(20240102);
    out.u16(b == 0 ? count_of_first : 1);
    out.zeros(kFsRespSlots * kFsSize);
  }
  return out.take();
}

TEST(WireCodec, CheckFrameAcceptsWholeFramesAndRejectsInconsistentOnes) {
  ByteWriter ms;
  feedgate::Encode(ms, Ms{});
  feedgate::Encode(ms, Ms{});
  ByteWriter auth;
  auth.i32(0);
  auth.bytes("c=1;", 4);  // no terminating NUL
  struct Row {
    const char* name;
    std::vector<uint8_t> frame;
    bool ok;
  };
  // The whole frame is 8 + 32 + 3 * 44 = 172 bytes. Dropping one leaves the third deal incomplete,
  // although the head still says 3.
  std::vector<uint8_t> truncated = responseFrame(0x8005, 1, dealBody(3, 3));
  truncated.pop_back();
  // Several rows sit right at a limit: 239 bytes against a 240-byte quote, 9 against a 10-byte
  // minute request, a count of 9 against 8 slots. A count of 0xFFFF asks for almost 2.9 MB of
  // deals. The last two rows expect true because CheckFrame does not judge those types by their
  // body.
  const Row rows[] = {
      {"deal body complete", responseFrame(0x8005, 1, dealBody(3, 3)), true},
      {"deal body truncated by one byte", truncated, false},
      {"deal count exceeds body", responseFrame(0xC005, 1, dealBody(5, 2)), false},
      {"deal count far beyond body", responseFrame(0x8005, 1, dealBody(0xFFFF, 1)), false},
      {"deal head cut", responseFrame(0x8005, 1, std::vector<uint8_t>(10)), false},
      {"market status list complete", responseFrame(0x8001, 2, ms.data()), true},
      {"record number exceeds list", responseFrame(0x8001, 3, ms.data()), false},
      {"quote list record number exceeds body", responseFrame(0x8002, 1, std::vector<uint8_t>(239)), false},
      {"full sort blocks complete", responseFrame(0x8009, 2, fsBlocks(2, 8)), true},
      {"full sort block count above 8", responseFrame(0x8009, 1, fsBlocks(1, 9)), false},
      {"full sort blocks fewer than record number", responseFrame(0x8009, 3, fsBlocks(2, 1)), false},
      {"auth answer without terminator", responseFrame(0x9001, 1, auth.data()), false},
      {"login answer short", responseFrame(0x9002, 1, {1, 2}), false},
      {"minute request short", responseFrame(0x0004, 1, std::vector<uint8_t>(9)), false},
      {"subscription minute request", responseFrame(0x4004, 1, std::vector<uint8_t>(10)), true},
      {"unused type 7 passes", responseFrame(0x8007, 5, {}), true},
      {"push form left to its channel", responseFrame(0xC804, 1, {1}), true},
  };
  for (const auto& row : rows) {
    FrameView view;
    // DecodeFrame must succeed even for the rows marked false: it does not judge the body, so a
    // rejection can only come from CheckFrame.
    ASSERT_TRUE(DecodeFrame(row.frame.data(), row.frame.size(), view)) << row.name;
    EXPECT_EQ(CheckFrame(view), row.ok) << row.name;
  }
}

TEST(WireCodec, FailedBodyDecodeLeavesNoRecords) {
  const auto body = dealBody(5, 2);
  ByteReader in(body.data(), body.size());
  DlBody out;
  // The one item is a sentinel: a size of 0 afterwards would mean the body was cleared, and 2 that
  // the deals read before the failure were kept.
  out.items.resize(1);
  EXPECT_FALSE(DecodeBody(in, out));
  EXPECT_EQ(out.items.size(), 1u);  // the caller's body is untouched
  EXPECT_FALSE(in.ok());
}

TEST(WireCodec, LoginFrameCarriesTheCookieAsText) {
  const auto frame = BuildLoginFrame("sid=1;uid=2;");
  FrameView view;
  ASSERT_TRUE(DecodeFrame(frame.data(), frame.size(), view));
  EXPECT_EQ(view.header.type, kTypeLogin);
  EXPECT_EQ(view.header.record_number, 1u);
  // Twelve characters and the closing NUL. The string built below reads up to that NUL, so the
  // payload must contain one.
  ASSERT_EQ(view.payload_size, 13u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.payload)), "sid=1;uid=2;");
  EXPECT_TRUE(CheckFrame(view));
}

}  // namespace

namespace {

// Every proper prefix of a valid response whose body ends with a counted
// record is inconsistent; checking and tracing each prefix reads only the
// bytes of its own exactly-sized buffer.
TEST(WireCodec, EveryTruncationOfAValidFrameFails) {
  // The frames cover bodies with a head and records, repeated full-sort blocks and a plain list.
  // In the list only the record number in the header tells that something is missing.
  std::vector<std::vector<uint8_t>> frames;
  {
    ByteWriter body;
    Encode(body, MinResp{1, 2, 3, 2, 0, 0, 0, 2});
    Encode(body, Min{});
    Encode(body, Min{});
    frames.push_back(responseFrame(0x8004, 1, body.take()));
  }
  frames.push_back(responseFrame(0x8005, 1, dealBody(2, 2)));
  {
    ByteWriter body;
    Encode(body, QsResp{1, 1});
    feedgate::Encode(body, Qt{});
    frames.push_back(responseFrame(0xC003, 1, body.take()));
  }
  {
    ByteWriter body;
    Encode(body, MMResp{1, 2, 3, 1, 1});
    Encode(body, MM{});
    frames.push_back(responseFrame(0x800B, 1, body.take()));
  }
  // Two blocks of 170 bytes, so a cut inside the second leaves one complete block that must still
  // fail against a record number of 2.
  frames.push_back(responseFrame(0x8009, 2, fsBlocks(2, 3)));
  {
    ByteWriter body;
    feedgate::Encode(body, Ms{});
    feedgate::Encode(body, Ms{});
    frames.push_back(responseFrame(0x8001, 2, body.take()));
  }
  for (const auto& whole : frames) {
    FrameView full;
    ASSERT_TRUE(DecodeFrame(whole.data(), whole.size(), full));
    // The complete frame has to pass first; otherwise the failures expected below would prove
    // nothing about truncation.
    ASSERT_TRUE(CheckFrame(full)) << std::hex << full.header.type;
    // Starts at the bare header, since DecodeFrame needs those 8 bytes to succeed, and stops one
    // byte before the whole frame.
    for (size_t length = kFrameHeaderSize; length < whole.size(); ++length) {
      // The heap block is exactly as long as the prefix, so a read past the end leaves the
      // allocation, where a memory checker can report it. Reading from the full frame would hide
      // the mistake.
      std::unique_ptr<uint8_t[]> exact(new uint8_t[length]);
      std::memcpy(exact.get(), whole.data(), length);
      FrameView view;
      ASSERT_TRUE(DecodeFrame(exact.get(), length, view));
      EXPECT_FALSE(CheckFrame(view)) << std::hex << view.header.type << std::dec << " length " << length;
      // Level 1 walks through the records in order, while level 2 jumps to the last one, the
      // likelier way to land beyond a shortened payload.
      for (int level : {1, 2}) {
        const std::string text = FormatFrameTrace(&view.header, view.payload, view.payload_size,
                                                  static_cast<int>(length), level);
        // rfind with position 0 looks for a match only at the start of the text, so this means
        // "begins with".
        EXPECT_EQ(text.rfind("size:", 0), 0u);
      }
    }
  }
}

}  // namespace

namespace {

namespace ff = feedgate::fields;

// A layout as text, field by field: "name offset+width", the name of the
// record's member (of the packing, for a word of bit fields).
std::string demangled(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns memory from malloc, hence std::free as the deleter. If it fails the
  // pointer is null, which the status check below keeps from being used; the mangled name is
  // returned instead.
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 ? std::string(text.get()) : std::string(type.name());
}

// The last name in a type's text: the member of "Field<&ns::R::member>", the
// packing of "Word<ns::DirectionWord<ns::R> >".
std::string lastName(std::string text, bool member) {
  // Cuts at the last '>' and then takes what follows the last "::", so "Field<&ns::R::member>"
  // gives "member".
  if (member) {
    text = text.substr(0, text.rfind('>'));
    return text.substr(text.rfind("::") + 2);
  }
  // Drops everything up to the first '<', then cuts at the next '<', or at '>' when the packing is
  // not itself a template. "Word<ns::DirectionWord<ns::R> >" becomes "ns::DirectionWord" and
  // finally "DirectionWord".
  text = text.substr(text.find('<') + 1);
  text = text.substr(0, text.find('<') == std::string::npos ? text.find('>') : text.find('<'));
  return text.substr(text.rfind("::") == std::string::npos ? 0 : text.rfind("::") + 2);
}

// Builds the layout text while keeping a running offset. No offset is stored in the field lists,
// so a field's place follows from the sizes before it: after "market_id 0+2" the next field starts
// at 2. Fields must be added in wire order.
struct Described {
  std::string text;
  size_t at = 0;
  void add(const std::string& name, size_t size) {
    if (!text.empty()) text += ", ";
    text += name + " " + std::to_string(at) + "+" + std::to_string(size);
    at += size;
  }
};

// The describe overloads take a null pointer whose type alone selects the overload; it is never
// dereferenced.
template <auto M>
void describe(ff::Field<M>*, Described& d) {
  d.add(lastName(demangled(typeid(ff::Field<M>)), true), ff::Field<M>::size);
}
template <auto M>
void describe(ff::Zeroed<M>*, Described& d) {
  d.add(lastName(demangled(typeid(ff::Zeroed<M>)), true) + "(zeros)", ff::Zeroed<M>::size);
}
// A gap has no member to name, but it must be added so that later offsets stay right.
template <size_t N>
void describe(ff::Gap<N>*, Described& d) {
  d.add("gap", N);
}
template <typename P>
void describe(ff::Word<P>*, Described& d) {
  d.add(lastName(demangled(typeid(ff::Word<P>)), false), ff::Word<P>::size);
}
// A fold over the comma operator runs from left to right, which the running offset in Described
// depends on.
template <typename... F>
void describe(ff::List<F...>*, Described& d) {
  (describe(static_cast<F*>(nullptr), d), ...);
}

template <typename T>
std::string layoutOf() {
  Described d;
  describe(static_cast<typename ff::Layout<T>::Fields*>(nullptr), d);
  return d.text;
}

// Every fixed wire layout field by field, as the servers lay them out: a
// change of order or width names the field that moved.
TEST(WireCodec, EveryLayoutFieldByField) {
  // Members packed together appear as one entry under the packing's name: in MinReq, day_offset
  // and min_index are "MinReqWord 4+2". Names come from the code itself, so renaming a member or a
  // packing also fails here. Ms, Qt, Dl, Ps, His and Fs are held to their packed layout by
  // RoundTripEveryPackedRecord instead.
  const struct {
    const char* name;
    std::string layout;
    const char* expected;
  } rows[] = {
      {"MsReq", layoutOf<MsReq>(),
       "market_id 0+2, reserve 2+2"},
      {"QlReq", layoutOf<QlReq>(),
       "cid 0+4, time 4+8"},
      {"QsReq", layoutOf<QsReq>(),
       "block_id 0+4, title_id 4+4, DirectionWord 8+4, rows 12+4, cid 16+4, time 20+8"},
      {"MinReq", layoutOf<MinReq>(),
       "cid 0+4, MinReqWord 4+2, rows 6+4"},
      {"DlReq", layoutOf<DlReq>(),
       "cid 0+4, start_time 4+8, rows 12+4"},
      {"PsReq", layoutOf<PsReq>(),
       "cid 0+4, time 4+8"},
      {"HisReq", layoutOf<HisReq>(),
       "cid 0+4, period 4+1, time 5+8, rows 13+4"},
      {"FsReq", layoutOf<FsReq>(),
       "block_id 0+4, title_id 4+4, DirectionWord 8+4, time 12+8, rows 20+4"},
      {"MMReq", layoutOf<MMReq>(),
       "market_id 0+2, start_time 2+8, rows 10+4"},
      {"HisMinReq", layoutOf<HisMinReq>(),
       "cid 0+4, StartDateWord 4+4, days 8+4"},
      {"AuthReq", layoutOf<AuthReq>(),
       "user 0+32, password 32+32, type 64+2"},
      {"Min", layoutOf<Min>(),
       "MinuteWord 0+2, price 2+4, amount 6+8, volume 14+8, reserved 22+4, open_interest 26+4, LeadWord 30+4"},
      {"HisMin", layoutOf<HisMin>(),
       "MinuteWord 0+2, price 2+4, amount 6+8, volume 14+8, LeadWord 22+4"},
      {"MM", layoutOf<MM>(),
       "time 0+8, cid 8+4, event_type 12+1, price 13+4, volume 17+8, increase_ratio 25+4, increase_speed 29+4"},
      {"ShortQt", layoutOf<ShortQt>(),
       "cid 0+4, time 4+8, last 12+4, amount 16+8, volume 24+8, open_interest 32+4, last_close 36+4, open 40+4, high 44+4, low 48+4, in_volume 52+8, out_volume 60+8, LastVolumeWord 68+8, aux 76+16, settle 92+4, open_volume 96+4, close_volume 100+4, deal_count 104+4, income_rate 108+4, increase_speed 112+4, rank 116+4, entrust_ratio 120+4, entrust_difference 124+8"},
      {"QsResp", layoutOf<QsResp>(),
       "time 0+8, count 8+2"},
      {"MinResp", layoutOf<MinResp>(),
       "time 0+8, begin_time 8+8, end_time 16+8, total_count 24+2, last_close 26+4, high 30+4, low 34+4, count 38+2"},
      {"DlResp", layoutOf<DlResp>(),
       "time 0+8, begin_time 8+8, end_time 16+8, total_count 24+2, last_close 26+4, count 30+2"},
      {"PsResp", layoutOf<PsResp>(),
       "time 0+8, last_close 8+4, last 12+4, volume 16+8, count 24+2"},
      {"HisResp", layoutOf<HisResp>(),
       "time 0+8, begin_time 8+8, end_time 16+8, total_count 24+2, count 26+2"},
      {"LoginResp", layoutOf<LoginResp>(), "result 0+4"},
      {"MMResp", layoutOf<MMResp>(),
       "time 0+8, begin_time 8+8, end_time 16+8, total_count 24+2, count 26+2"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.layout, row.expected) << row.name;
}

}  // namespace

namespace {

// Mixes in one byte at a time by xor and multiplication, so the order of the bytes matters as well
// as their values; overflow of the unsigned product wraps. The pinned hashes below depend on both
// constants, so changing either would change them.
uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ULL;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ULL;
  return h;
}

// The bytes of the records of variable length (the full-sort block and the
// authentication answer), pinned; the fixed records are checked field by
// field (EveryLayoutFieldByField).
TEST(WireCodec, GoldenBytesOfVariableRecords) {
  FsResp block;
  block.time = 0x0102030405060708;
  block.count = 2;
  // Pinned hashes need the same input everywhere. The output of std::mt19937 for a given seed is
  // fixed by the C++ standard, so patterned gives the same records with any standard library.
  block.items = {patterned<Fs>(5), patterned<Fs>(6)};
  ByteWriter fs;
  ASSERT_TRUE(Encode(fs, block));
  ByteWriter auth;
  Encode(auth, AuthResp{-7, "sid=1;"});
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    uint64_t hash;
  };
  // The FsResp hash covers the whole 170-byte block, including the six slots no item uses, so a
  // change in how they are filled shows up too. A mismatch tells that bytes changed but not which;
  // after an intended change of format the constants have to be computed again.
  const Row rows[] = {
      {"FsResp", fs.take(), 0xeb4617cf81107d0fULL},
      {"AuthResp", auth.take(), 0xd62a0cd2b4ff33f2ULL},
  };
  for (const auto& row : rows) EXPECT_EQ(fnv1a(row.bytes), row.hash) << row.name;
}

}  // namespace
