/*
 * Renders a frame as log text: a size and header line, then entries decoded from the payload.
 * FormatFrameTrace takes the step between entries from listStep and calls appendEntry at each
 * offset, which hands requests to appendRequest and counted bodies to appendBlock; the latter
 * prints its records through appendRecords and the appendRecord overloads. The text grows in one
 * TraceText, whose room() is asked before further entries and records. Helpers return false when
 * an entry is unknown or does not fit in the payload, and that ends the trace without an error.
 */
#include "feedgate/wire/frame_trace.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "feedgate/wire/wire_codec.h"
#include "feedgate/wire/wire_layouts.h"

namespace feedgate::wire {

// The trace only looks at bytes: it reads through the silent field lists, as
// a frame it cannot read is reported by the decoder that handles the frame.

namespace {

// Line buffers of the trace; a longer line is cut to the buffer.
constexpr size_t kHeadLineBuffer = 256;   // MinResp and DlResp header lines
constexpr size_t kQuoteLineBuffer = 1024; // quote lines
constexpr size_t kTextLineBuffer = 2048;  // AuthResp and LoginReq
constexpr size_t kDefaultBuffer = 1024;

// A frame's trace text: entries stop once it holds kMaxFrameTrace bytes, so
// a large frame cannot turn into megabytes of log.
struct TraceText {
  std::string text;
  bool cut = false;

  // True while there is room for one more entry or record line.
  bool room() {
    // The size is tested before an entry is added, not after, so the text can pass the limit by
    // what that entry prints. cut is set only when something is refused: a trace that crosses the
    // limit with its last entry gets no cut line.
    if (text.size() < kMaxFrameTrace) return true;
    cut = true;
    return false;
  }
};

// Formats into a temporary buffer of limit bytes and appends the result to out. vsnprintf returns
// the length the full text would need, not the length written, so the count is capped at limit -
// 1: a 300-character line with limit 256 appends 255 characters and loses its line ending. A
// negative return, a format error, appends nothing. The format attribute lets the compiler check
// arguments against the format string, which matters with lists this long.
__attribute__((format(printf, 3, 4))) void appendf(std::string& out, size_t limit, const char* format, ...) {
  std::vector<char> buffer(limit);
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer.data(), limit, format, args);
  va_end(args);
  if (n > 0) out.append(buffer.data(), std::min(static_cast<size_t>(n), limit - 1));
}

// Text of a fixed narrow field, up to its first NUL.
std::string fieldText(const char* field, size_t size) {
  // strnlen stops at size, so a field filled to its last byte without a NUL is still read only
  // within its bounds.
  return std::string(field, strnlen(field, size));
}

void appendFullQuote(std::string& out, const Qt& q) {
  // rise_count and fall_count are the low and high 16 bits of open_interest, printed for every
  // quote next to the raw value. For example 327683 (0x00050003) gives rise 3 and fall 5. The cast
  // to unsigned makes the shift fill with zeros, so a negative value still splits into two plain
  // halves.
  const uint16_t rise = static_cast<uint16_t>(static_cast<uint32_t>(q.open_interest) & 0xFFFF);
  const uint16_t fall = static_cast<uint16_t>(static_cast<uint32_t>(q.open_interest) >> 16);
  appendf(out, kQuoteLineBuffer,
          "\tQt:cid=%d,time=%" PRId64 ",last=%d,volume=%" PRId64 ",amount=%" PRId64
          ",open_interest=%d,last_close=%d,open=%d,high=%d,low=%d,buy_price=%d,%d,%d,%d,%d,sell_price=%d,%d,%d,%d,%d,"
          "buy_volume=%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",,sell_volume=%" PRId64 ",%" PRId64
          ",%" PRId64 ",%" PRId64 ",%" PRId64 ",in_volume=%" PRId64 ",out_volume=%" PRId64 ",last_volume=%" PRId64
          ",last_inout=%" PRId64
          ",settle=%d,open_volume=%d,close_volume=%d,deal_count=%d,income_rate=%d,increase_speed=%d,rank=%d,"
          "increaseRatio=%d,rise_count=%d,fall_count=%d;\r\n",
          static_cast<int32_t>(q.cid), static_cast<int64_t>(q.time), q.last, q.volume, q.amount, q.open_interest,
          q.last_close, q.open, q.high, q.low, q.buy_price[0], q.buy_price[1], q.buy_price[2], q.buy_price[3],
          q.buy_price[4], q.sell_price[0], q.sell_price[1], q.sell_price[2], q.sell_price[3], q.sell_price[4],
          q.buy_volume[0], q.buy_volume[1], q.buy_volume[2], q.buy_volume[3], q.buy_volume[4], q.sell_volume[0],
          q.sell_volume[1], q.sell_volume[2], q.sell_volume[3], q.sell_volume[4], q.in_volume, q.out_volume,
          static_cast<int64_t>(q.last_volume), static_cast<int64_t>(q.last_inout), q.settle, q.open_volume,
          q.close_volume, q.deal_count, q.income_rate, q.increase_speed, q.rank, IncreaseRatio(q.last, q.last_close),
          rise, fall);
}

// Uses the same "Qt:" label as the full quote, so the two are told apart in the log by their
// fields: this line has no buy and sell price levels but adds entrust_ratio and
// entrust_difference.
void appendShortQuote(std::string& out, const ShortQt& q) {
  appendf(out, kQuoteLineBuffer,
          "\tQt:cid=%d,time=%" PRId64 ",last=%d,volume=%" PRId64 ",amount=%" PRId64
          ",open_interest=%d,last_close=%d,open=%d,high=%d,low=%d,in_volume=%" PRId64 ",out_volume=%" PRId64
          ",last_volume=%" PRId64 ",last_inout=%" PRId64
          ",settle=%d,open_volume=%d,close_volume=%d,deal_count=%d,income_rate=%d,increase_speed=%d,rank=%d,"
          "entrust_ratio=%d,entrust_difference=%" PRId64 ",increaseRatio=%d;\r\n",
          q.cid, q.time, q.last, q.volume, q.amount, q.open_interest, q.last_close, q.open, q.high, q.low,
          q.in_volume, q.out_volume, static_cast<int64_t>(q.last_volume), static_cast<int64_t>(q.last_inout),
          q.settle, q.open_volume, q.close_volume, q.deal_count, q.income_rate, q.increase_speed, q.rank,
          q.entrust_ratio, q.entrust_difference, IncreaseRatio(q.last, q.last_close));
}

// The appendRecord overloads let appendRecords choose the line format from the record type at
// compile time. A new record type needs an overload here and a RecordSize. Each line starts with a
// tab and brings its own line ending, so callers add none between records.
void appendRecord(std::string& out, const Min& m) {
  appendf(out, kDefaultBuffer,
          "\tMin:offset=%d,index=%d,price=%d,amount=%" PRId64 ",volume=%" PRId64
          ",open_interest=%d,red_green=%d,index_lead=%d;\r\n",
          static_cast<int>(m.offset), static_cast<int>(m.index), m.price, m.amount, m.volume, m.open_interest,
          static_cast<int>(m.red_green), static_cast<int>(m.index_lead));
}

void appendRecord(std::string& out, const Dl& d) {
  appendf(out, kDefaultBuffer,
          "\tDl:time=%" PRId64 ",price=%d,amount=%" PRId64 ",volume=%" PRId64
          ",trade_type1=%d,trade_type2=%d,deal_count=%d,interest_change=%d,open_volume=%d,close_volume=%d;\r\n",
          d.time, d.price, d.amount, d.volume, static_cast<int>(d.trade_type1), static_cast<int>(d.trade_type2),
          static_cast<int>(d.deal_count), d.interest_change, d.open_volume, d.close_volume);
}

void appendRecord(std::string& out, const Ps& p) {
  appendf(out, kDefaultBuffer, "\tPs:price=%d,in_volume=%" PRId64 ",volume=%" PRId64 ",deal_count=%d;\r\n", p.price,
          p.in_volume, p.volume, p.deal_count);
}

void appendRecord(std::string& out, const His& h) {
  appendf(out, kDefaultBuffer,
          "\tHis:time=%" PRId64 ",close=%d,amount=%" PRId64 ",volume=%" PRId64
          ",open_interest=%d,last_close=%d,open=%d,high=%d,low=%d;\r\n",
          static_cast<int64_t>(h.time), h.close, h.amount, h.volume, h.open_interest, h.last_close, h.open, h.high,
          h.low);
}

void appendRecord(std::string& out, const Fs& f) {
  appendf(out, kDefaultBuffer, "\tFs:cid=%d,last_close=%d,last=%d,sort_data=%" PRId64 ";\r\n",
          static_cast<int32_t>(f.cid), f.last_close, f.last, f.sort_data);
}

void appendRecord(std::string& out, const MM& m) {
  appendf(out, kDefaultBuffer,
          "\tMM:time=%" PRId64 ",cid=%d,event_type=%d,price=%d,volume=%" PRId64
          ",increase_ratio=%d,increase_speed=%d;\r\n",
          m.time, m.cid, static_cast<int>(m.event_type), m.price, m.volume, m.increase_ratio, m.increase_speed);
}

// These two put the quote layouts into the overload set for sorted quote blocks. Quote-list
// entries call appendFullQuote directly instead.
void appendRecord(std::string& out, const Qt& q) { appendFullQuote(out, q); }
void appendRecord(std::string& out, const ShortQt& q) { appendShortQuote(out, q); }

// Prints the records of a block body by level: 1 all, 2 first and last.
// Records are read in place and only while they lie inside the payload.
template <typename Item>
void appendRecords(TraceText& trace, ByteReader in, size_t count, int level) {
  const size_t size = RecordSize<Item>;
  // The count comes from the frame, so it is limited to the whole records that the remaining bytes
  // hold. A count of 5 with 100 bytes left and 24-byte records gives 4; the 4 odd bytes are
  // ignored.
  const size_t present = std::min(count, in.remaining() / size);
  // Reads record i through its own reader of exactly one record, so the last one can be printed
  // without decoding those before it.
  auto at = [&](size_t i) {
    ByteReader r(in.current() + i * size, size);
    Item item;
    if (fields::Read(r, item)) appendRecord(trace.text, item);
  };
  if (level == 1) {
    // The room check runs for each record, because a single block can hold enough of them to pass
    // the trace limit on its own.
    for (size_t i = 0; i < present && trace.room(); ++i) at(i);
  } else if (level == 2 && count > 0) {
    if (present > 0) at(0);
    // The last record is printed only when all counted records are present; with a count of 5 and
    // 4 present, only the first appears. The count > 1 test keeps a single record from being
    // printed twice. This level adds at most two lines, so it does not ask for room.
    if (count > 1 && present == count) at(count - 1);
  }
}

// Appends one block entry; false when its head lies outside the payload.
bool appendBlock(TraceText& trace, uint16_t base, ByteReader in, int level) {
  // The reader is passed by value: reading the head moves this copy to the first record, and the
  // caller's reader stays where it was. In each case a head that cannot be read returns before
  // anything is printed.
  std::string& out = trace.text;
  switch (base) {
    case kTypeQuoteSort:
    case kTypeShortQuoteSort: {
      QsResp h;
      if (!fields::Read(in, h)) return false;
      appendf(out, kDefaultBuffer, "QsResp:time=%" PRId64 ",count=%d;\r\n", h.time, h.count);
      // Both sort forms share the head, but their records are 240 and 132 bytes wide. The base
      // code must pick the type, or each record after the first would be read at a wrong offset.
      if (base == kTypeQuoteSort) appendRecords<Qt>(trace, in, h.count, level);
      else appendRecords<ShortQt>(trace, in, h.count, level);
      return true;
    }
    case kTypeMinute:
    case kTypeHistoryMinute: {
      MinResp h;
      if (!fields::Read(in, h)) return false;
      appendf(out, kHeadLineBuffer,
              "MinResp:time=%" PRId64 ",begin_time=%" PRId64 ",end_time=%" PRId64
              ",total_count=%d,last_close=%d,high=%d,low=%d,count=%d;\r\n",
              h.time, h.begin_time, h.end_time, h.total_count, h.last_close, h.high, h.low, h.count);
      // History minutes share this head but get no record lines at any level. frame_format.h gives
      // them a record size of their own, 26 bytes against 34, so they cannot be read as Min.
      if (base == kTypeMinute) appendRecords<Min>(trace, in, h.count, level);
      return true;
    }
    case kTypeDeal: {
      DlResp h;
      if (!fields::Read(in, h)) return false;
      appendf(out, kHeadLineBuffer,
              "DlResp:time=%" PRId64 ",begin_time=%" PRId64 ",end_time=%" PRId64
              ",total_count=%d,last_close=%d,count=%d;\r\n",
              h.time, h.begin_time, h.end_time, h.total_count, h.last_close, h.count);
      appendRecords<Dl>(trace, in, h.count, level);
      return true;
    }
    case kTypePriceStat: {
      PsResp h;
      if (!fields::Read(in, h)) return false;
      appendf(out, kDefaultBuffer, "PsResp:time=%" PRId64 ",last_close=%d,last=%d,volume=%" PRId64 ",count=%d;\r\n",
              h.time, h.last_close, h.last, h.volume, h.count);
      appendRecords<Ps>(trace, in, h.count, level);
      return true;
    }
    case kTypeHistory: {
      HisResp h;
      if (!fields::Read(in, h)) return false;
      appendf(out, kDefaultBuffer,
              "HisResp:time=%" PRId64 ",begin_time=%" PRId64 ",end_time=%" PRId64 ",total_count=%d,count=%d;\r\n",
              h.time, h.begin_time, h.end_time, h.total_count, h.count);
      appendRecords<His>(trace, in, h.count, level);
      return true;
    }
    case kTypeFullSort: {
      // This block has a fixed size of 170 bytes, a 10-byte head and 8 slots of 20, whatever its
      // count says. A shorter rest is refused whole, and after this check the head read has all
      // its bytes.
      if (in.remaining() < kFsRespSize) return false;
      QsResp h;  // same head shape: time, count
      fields::Read(in, h);
      appendf(out, kDefaultBuffer, "FsResp:time=%" PRId64 ",count=%d;\r\n", h.time, h.count);
      // The block has room for 8 records; a larger count prints those 8.
      appendRecords<Fs>(trace, ByteReader(in.current(), kFsRespSlots * kFsSize), h.count, level);
      return true;
    }
    case kTypeMarketMonitor: {
      MMResp h;
      if (!fields::Read(in, h)) return false;
      appendf(out, kDefaultBuffer,
              "MMResp:time=%" PRId64 ",begin_time=%" PRId64 ",end_time=%" PRId64 ",total_count=%d,count=%d;\r\n",
              h.time, h.begin_time, h.end_time, h.total_count, h.count);
      appendRecords<MM>(trace, in, h.count, level);
      return true;
    }
    default:
      return false;
  }
}

// One request entry; false when it lies outside the payload.
bool appendRequest(std::string& out, uint16_t base, ByteReader in) {
  // The request lines carry no line ending; appendEntry adds it after a successful return. The
  // base code arrives with the subscription bit already removed, so both forms of a request print
  // alike.
  switch (base) {
    case kTypeMarketStatus: {
      MsReq r;
      if (!fields::Read(in, r)) return false;
      appendf(out, kDefaultBuffer, "MsReq:market_id=%d,reserve=%d", r.market_id, r.reserve);
      return true;
    }
    case kTypeQuoteList: {
      QlReq r;
      if (!fields::Read(in, r)) return false;
      appendf(out, kDefaultBuffer, "QlReq:cid=%d,time=%" PRId64, r.cid, r.time);
      return true;
    }
    case kTypeQuoteSort:
    case kTypeShortQuoteSort: {
      QsReq r;
      if (!fields::Read(in, r)) return false;
      appendf(out, kDefaultBuffer,
              "QsReq:block_id=%" PRId64 ",title_id=%d,direction=%d,start_pos=%d,rows=%d,cid=%d,time=%" PRId64,
              static_cast<int64_t>(r.block_id), r.title_id, static_cast<int>(r.direction),
              static_cast<int>(r.start_pos), r.rows, r.cid, r.time);
      return true;
    }
    case kTypeMinute: {
      MinReq r;
      if (!fields::Read(in, r)) return false;
      appendf(out, kDefaultBuffer, "MinReq:cid=%d,day_offset=%d,min_index=%d,rows=%d", r.cid,
              static_cast<int>(r.day_offset), static_cast<int>(r.min_index), r.rows);
      return true;
    }
    case kTypeDeal: {
      DlReq r;
      if (!fields::Read(in, r)) return false;
      appendf(out, kDefaultBuffer, "DlReq:cid=%d,start_time=%" PRId64 ",rows=%d", r.cid, r.start_time, r.rows);
      return true;
    }
    case kTypePriceStat: {
      PsReq r;
      if (!fields::Read(in, r)) return false;
      appendf(out, kDefaultBuffer, "PsReq:cid=%d,time=%" PRId64, r.cid, r.time);
      return true;
    }
    case kTypeHistory: {
      HisReq r;
      if (!fields::Read(in, r)) return false;
      appendf(out, kDefaultBuffer, "HisReq:cid=%d,period=%d,time=%" PRId64 ",rows=%d", r.cid,
              static_cast<int>(r.period), r.time, r.rows);
      return true;
    }
    case kTypeFullSort: {
      FsReq r;
      if (!fields::Read(in, r)) return false;
      appendf(out, kDefaultBuffer,
              "FsReq:block_id=%" PRId64 ",title_id=%d,direction=%d,start_pos=%d,time=%" PRId64 ",rows=%d",
              static_cast<int64_t>(r.block_id), r.title_id, static_cast<int>(r.direction),
              static_cast<int>(r.start_pos), r.time, r.rows);
      return true;
    }
    case kTypeMarketMonitor: {
      MMReq r;
      if (!fields::Read(in, r)) return false;
      appendf(out, kDefaultBuffer, "MMReq:market_id=%d,start_time=%" PRId64 ",rows=%d", r.market_id, r.start_time,
              r.rows);
      return true;
    }
    case kTypeHistoryMinute: {
      HisMinReq r;
      if (!fields::Read(in, r)) return false;
      appendf(out, kDefaultBuffer, "HisMinReq:cid=%d,match_start_date=%d,start_date=%d,days=%d", r.cid,
              static_cast<int>(r.match_start_date), static_cast<int>(r.start_date), r.days);
      return true;
    }
    case kTypeAuth: {
      AuthReq r;
      if (!fields::Read(in, r)) return false;
      // The temporary string from fieldText lives until the end of this full statement, so the
      // pointer from c_str() stays valid during the call. The password field is decoded with the
      // rest of the record but never handed to the formatter.
      appendf(out, kDefaultBuffer, "AuthReq:user=%s,password=%s,type=%d",
              fieldText(r.user, sizeof r.user).c_str(), kMaskedSecret, r.type);
      return true;
    }
    case kTypeLogin: {
      // Nothing is read from the payload, so this entry is printed even when the payload is empty.
      appendf(out, kTextLineBuffer, "LoginReq:cookie=%s", kMaskedSecret);
      return true;
    }
    default:
      return false;
  }
}

// Step of the list types through the payload; 0 for block types, whose
// payload is one block however large record_number is.
size_t listStep(uint16_t type) {
  const bool response = IsResponseType(type);
  // Responses lose both top bits and requests only 0x4000, so 0x8002, 0xC002 and 0x4002 all become
  // 2. Push forms keep bit 0x0800, match none of the codes below and get step 0.
  const uint16_t base = response ? static_cast<uint16_t>(type & ~kFlagSubscriptionResponse)
                                 : static_cast<uint16_t>(type & ~kFlagSubscription);
  if (!response) {
    if (base == kTypeMarketStatus) return kMsReqSize;
    if (base == kTypeQuoteList) return kQlReqSize;
    if (base == kTypeFullSort) return kFsReqSize;
    return 0;
  }
  if (base == kTypeMarketStatus) return kMsSize;
  if (base == kTypeQuoteList) return kFullQuoteSize;
  if (base == kTypeFullSort) return kFsRespSize;
  // History answers have a head and counted records, yet they are stepped like a list: with
  // record_number 3 the entries are tried at offsets 0, 76 and 152.
  if (base == kTypeHistory) return kHisRespTraceStep;
  return 0;
}

// One entry at the reader's position; false when nothing was printed.
bool appendEntry(TraceText& trace, uint16_t type, ByteReader in, int level) {
  std::string& out = trace.text;
  // The two sign-in answers are matched by their full codes, 0x9001 and 0x9002, ahead of the
  // general response path. There they would reach appendBlock, which has no case for them, and
  // print nothing.
  if (type == (kFlagResponse | kTypeAuth)) {
    // Only the 4-byte result is needed and read; the cookie bytes behind it are never touched.
    if (in.remaining() < 4) return false;
    appendf(out, kTextLineBuffer, "AuthResp:result=%d,cookie=%s", in.i32(), kMaskedSecret);
    out += "\r\n";
    return true;
  }
  if (type == (kFlagResponse | kTypeLogin)) {
    LoginResp r;
    if (!fields::Read(in, r)) return false;
    appendf(out, kDefaultBuffer, "LoginResp:result=%d", r.result);
    out += "\r\n";
    return true;
  }
  if ((type & kFlagRealPush) != 0) return false;  // no entry for the push forms
  if (!IsResponseType(type)) {
    if (!appendRequest(out, static_cast<uint16_t>(type & ~kFlagSubscription), in)) return false;
    out += "\r\n";
    return true;
  }
  const uint16_t base = static_cast<uint16_t>(type & ~kFlagSubscriptionResponse);
  switch (base) {
    case kTypeMarketStatus: {
      Ms m;
      if (!fields::Read(in, m)) return false;
      appendf(out, kDefaultBuffer, "\tMs:time=%" PRId64 ",market_id=%d,market_status=%d", m.time, m.market_id,
              m.market_status);
      out += "\r\n";
      return true;
    }
    case kTypeQuoteList: {
      Qt q;
      if (!fields::Read(in, q)) return false;
      appendFullQuote(out, q);  // its line already ends in ";\r\n"
      return true;
    }
    default:
      if (!appendBlock(trace, base, in, level)) return false;
      // The head and record lines already end in a line break, so this one leaves an empty line
      // after each block.
      out += "\r\n";
      return true;
  }
}

}  // namespace

int32_t IncreaseRatio(int32_t last, int32_t last_close) {
  // Besides avoiding a division by zero, this keeps a last of 0 from showing as a fall of -10000.
  if (last == 0 || last_close == 0) return 0;
  // The difference is taken in 64 bits because two int32 values of opposite sign can overflow 32.
  // For last 1050 and last_close 1000 it is 50, and the result is 500, in hundredths of a percent.
  const float ratio = static_cast<float>(static_cast<int64_t>(last) - last_close) / static_cast<float>(last_close) *
                      10000.0f;
  const float rounded = std::round(ratio);  // half away from zero
  // The range is checked before the cast, since converting an out-of-range float to an integer is
  // undefined. The bound is 2^31 because a float cannot hold 2147483647 exactly. With last
  // 2000000000 and last_close 1 the result is the int32 maximum.
  if (!(rounded < 2147483648.0f)) return std::numeric_limits<int32_t>::max();
  if (!(rounded >= -2147483648.0f)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

std::string FormatFrameTrace(const stFrameHeader_T* header, const uint8_t* payload, size_t payload_size,
                             int frame_size, int level) {
  TraceText trace;
  std::string& out = trace.text;
  // The text stays on one line with the header fields that follow. With a null header it is the
  // whole result: frame_size 12 returns "size:   12,".
  appendf(out, kDefaultBuffer, "size:%5d,", frame_size);
  if (header != nullptr) {
    appendf(out, kDefaultBuffer,
            "FrmHdr:type=%04x,serial_number=%d,return_code=%d,split_end=%d,split_number=%d,record_end=%d,"
            "record_number=%d",
            header->type, header->serial_number, static_cast<int>(header->return_code),
            static_cast<int>(header->split_end), static_cast<int>(header->split_number),
            static_cast<int>(header->record_end), static_cast<int>(header->record_number));
    out += "\r\n";
  }
  if (header == nullptr || payload == nullptr) return out;

  const uint16_t type = header->type;
  const size_t step = listStep(type);
  // A block is traced once: its records are the payload's, not record_number's.
  const size_t entries = step == 0 ? std::min<size_t>(header->record_number, 1) : header->record_number;
  for (size_t i = 0; i < entries && trace.room(); ++i) {
    const size_t offset = i * step;
    // Stops before the unsigned subtraction below can wrap. An offset equal to payload_size passes
    // and yields an empty reader. With 25 bytes of 12-byte requests and record_number 3, entries
    // print at 0 and 12; the one at 24 has a single byte, fails to read and ends the loop.
    if (offset > payload_size) break;
    ByteReader in(payload + offset, payload_size - offset);
    if (!appendEntry(trace, type, in, level)) break;
  }
  // Added after the loop and without a room check, so the notice itself is not dropped.
  if (trace.cut) appendf(out, kDefaultBuffer, "\t(trace cut at %zu bytes)\r\n", kMaxFrameTrace);
  return out;
}

}  // namespace feedgate::wire
