/*
 * Describes, at compile time, the order in which each wire record's fields are written and read. A
 * Layout gives a record its name for fault texts and its field list; the codec walks that list in
 * both directions, so encoding and decoding cannot drift apart. Bit fields have no address for a
 * member pointer, so each group of them goes through a word type whose get packs and set unpacks
 * it. The codec's assertions compare only total sizes: swapping two fields of equal width still
 * compiles but changes the protocol.
 */
#pragma once
// The field lists of the frame protocol's fixed records (field_list.h). The
// records that are data-API records (Ms, full quote, Dl, Ps, His, Fs) use
// that record's list; MM shares the market-monitor head of the data API, and
// the minute records its lead word.

#include <cstdint>
#include <string_view>

#include "feedgate/api/record_layouts.h"
#include "feedgate/wire/frame_format.h"
#include "feedgate/wire/wire_records.h"

namespace feedgate::fields {

// ---- Packed words of the wire records --------------------------------------------
// The day offset in bits 0-4 and the minute index in bits 5-15.
template <typename R>
struct MinuteWord {
  using Word = uint16_t;
  // Offset 3 and index 10 give 3 + 10 * 32 = 323, and set takes 323 apart into 3 and 10 again. The
  // largest index, 2047, still fits in the 16 bits.
  static Word get(const R& r) { return static_cast<uint16_t>((r.offset & 0x1Fu) | (r.index << 5)); }
  static void set(R& r, Word w) {
    r.offset = w & 0x1Fu;
    r.index = w >> 5;
  }
};

// Packs the same way as MinuteWord but is separate because the request's members have other names.
// Day offset 1 with minute 241 becomes 1 + 241 * 32 = 7713.
struct MinReqWord {
  using Word = uint16_t;
  static Word get(const wire::MinReq& r) { return static_cast<uint16_t>((r.day_offset & 0x1Fu) | (r.min_index << 5)); }
  static void set(wire::MinReq& r, Word w) {
    r.day_offset = w & 0x1Fu;
    r.min_index = w >> 5;
  }
};

// The sort direction in bit 0 and the first row in bits 1-31.
template <typename R>
struct DirectionWord {
  using Word = uint32_t;
  // Direction 1 and start row 20 travel as 41, and 41 splits back into 1 and 20. The cast matters
  // because a 31-bit field promotes to signed int, where the shift could reach the sign bit.
  static Word get(const R& r) { return (r.direction & 1u) | (static_cast<uint32_t>(r.start_pos) << 1); }
  static void set(R& r, Word w) {
    r.direction = w & 1u;
    r.start_pos = w >> 1;
  }
};

// The start date in bits 0-30 and the match flag in bit 31.
struct StartDateWord {
  using Word = uint32_t;
  static Word get(const wire::HisMinReq& r) {
    // The cast keeps the shift into bit 31 unsigned, as the one-bit field would otherwise promote
    // to int. A start date value of 5 with the flag set becomes 0x80000005.
    return (r.start_date & 0x7FFFFFFFu) | (static_cast<uint32_t>(r.match_start_date) << 31);
  }
  static void set(wire::HisMinReq& r, Word w) {
    // The mask drops the flag, which would otherwise be read as part of the date.
    r.start_date = w & 0x7FFFFFFFu;
    r.match_start_date = w >> 31;
  }
};

// ---- Requests ------------------------------------------------------------------
template <>
struct Layout<wire::MsReq> {
  using R = wire::MsReq;
  static constexpr std::string_view name = "MsReq";
  using Fields = List<Field<&R::market_id>, Field<&R::reserve>>;
};

template <>
struct Layout<wire::QlReq> {
  using R = wire::QlReq;
  static constexpr std::string_view name = "QlReq";
  using Fields = List<Field<&R::cid>, Field<&R::time>>;
};

// The packed word takes bytes 8 to 11, between title_id and rows. Rows and cid are both four bytes
// wide, so exchanging them would pass the size assertion unnoticed.
template <>
struct Layout<wire::QsReq> {
  using R = wire::QsReq;
  static constexpr std::string_view name = "QsReq";
  using Fields = List<Field<&R::block_id>, Field<&R::title_id>, Word<DirectionWord<R>>, Field<&R::rows>,
                      Field<&R::cid>, Field<&R::time>>;
};

template <>
struct Layout<wire::MinReq> {
  using R = wire::MinReq;
  static constexpr std::string_view name = "MinReq";
  using Fields = List<Field<&R::cid>, Word<MinReqWord>, Field<&R::rows>>;
};

template <>
struct Layout<wire::DlReq> {
  using R = wire::DlReq;
  static constexpr std::string_view name = "DlReq";
  using Fields = List<Field<&R::cid>, Field<&R::start_time>, Field<&R::rows>>;
};

template <>
struct Layout<wire::PsReq> {
  using R = wire::PsReq;
  static constexpr std::string_view name = "PsReq";
  using Fields = List<Field<&R::cid>, Field<&R::time>>;
};

// The one-byte period puts time at offset 5 and rows at 13, with no padding, for 17 bytes in all.
template <>
struct Layout<wire::HisReq> {
  using R = wire::HisReq;
  static constexpr std::string_view name = "HisReq";
  using Fields = List<Field<&R::cid>, Field<&R::period>, Field<&R::time>, Field<&R::rows>>;
};

// Close to QsReq but not interchangeable: there is no cid, and time comes before rows.
template <>
struct Layout<wire::FsReq> {
  using R = wire::FsReq;
  static constexpr std::string_view name = "FsReq";
  using Fields = List<Field<&R::block_id>, Field<&R::title_id>, Word<DirectionWord<R>>, Field<&R::time>,
                      Field<&R::rows>>;
};

template <>
struct Layout<wire::MMReq> {
  using R = wire::MMReq;
  static constexpr std::string_view name = "MMReq";
  using Fields = List<Field<&R::market_id>, Field<&R::start_time>, Field<&R::rows>>;
};

template <>
struct Layout<wire::HisMinReq> {
  using R = wire::HisMinReq;
  static constexpr std::string_view name = "HisMinReq";
  using Fields = List<Field<&R::cid>, Word<StartDateWord>, Field<&R::days>>;
};

// Both text fields take their full 32 bytes whatever the length of the text, which puts type at
// offset 64 and the end at 66.
template <>
struct Layout<wire::AuthReq> {
  using R = wire::AuthReq;
  static constexpr std::string_view name = "AuthReq";
  using Fields = List<Field<&R::user>, Field<&R::password>, Field<&R::type>>;
};

// ---- Body records ----------------------------------------------------------------
template <>
struct Layout<wire::Min> {
  using R = wire::Min;
  // The name appears in the report of a short record. The list adds up to 34 bytes, with the two
  // bit-field groups as its first and last words.
  static constexpr std::string_view name = "Min";
  using Fields = List<Word<MinuteWord<R>>, Field<&R::price>, Field<&R::amount>, Field<&R::volume>,
                      Field<&R::reserved>, Field<&R::open_interest>, Word<LeadWord<R>>>;
};

// Lacks the reserved bytes and open_interest of Min, so a record is 34 - 8 = 26 bytes. Reading one
// kind as the other would go wrong from the field after volume.
template <>
struct Layout<wire::HisMin> {
  using R = wire::HisMin;
  static constexpr std::string_view name = "HisMin";
  using Fields =
      List<Word<MinuteWord<R>>, Field<&R::price>, Field<&R::amount>, Field<&R::volume>, Word<LeadWord<R>>>;
};

// The list is a template over the record type, so the member names of MM must match those it
// expects.
template <>
struct Layout<wire::MM> {
  static constexpr std::string_view name = "MM";
  using Fields = MarketMonitorHead<wire::MM>;
};

// The 62-bit last volume and its 2-bit direction share the eight bytes at offset 68, followed by
// aux at 76. The record ends at 124 + 8 = 132 bytes.
template <>
struct Layout<wire::ShortQt> {
  using R = wire::ShortQt;
  static constexpr std::string_view name = "ShortQt";
  using Fields = List<Field<&R::cid>, Field<&R::time>, Field<&R::last>, Field<&R::amount>, Field<&R::volume>,
                      Field<&R::open_interest>, Field<&R::last_close>, Field<&R::open>, Field<&R::high>,
                      Field<&R::low>, Field<&R::in_volume>, Field<&R::out_volume>, Word<LastVolumeWord<R>>,
                      Field<&R::aux>, Field<&R::settle>, Field<&R::open_volume>, Field<&R::close_volume>,
                      Field<&R::deal_count>, Field<&R::income_rate>, Field<&R::increase_speed>, Field<&R::rank>,
                      Field<&R::entrust_ratio>, Field<&R::entrust_difference>>;
};

// ---- Body heads ------------------------------------------------------------------
template <>
struct Layout<wire::QsResp> {
  using R = wire::QsResp;
  // Heads both sorted answers, with full or short quotes. As in the other body heads, count comes
  // last and tells DecodeBody how many records follow.
  static constexpr std::string_view name = "QsResp";
  using Fields = List<Field<&R::time>, Field<&R::count>>;
};

// Shared by the minute and the history minute bodies, so a change here affects both. DecodeBody
// sizes the list by count and does not use total_count.
template <>
struct Layout<wire::MinResp> {
  using R = wire::MinResp;
  static constexpr std::string_view name = "MinResp";
  using Fields = List<Field<&R::time>, Field<&R::begin_time>, Field<&R::end_time>, Field<&R::total_count>,
                      Field<&R::last_close>, Field<&R::high>, Field<&R::low>, Field<&R::count>>;
};

// MinResp without high and low, hence 40 - 8 = 32 bytes; the first deal starts right after it.
template <>
struct Layout<wire::DlResp> {
  using R = wire::DlResp;
  static constexpr std::string_view name = "DlResp";
  using Fields = List<Field<&R::time>, Field<&R::begin_time>, Field<&R::end_time>, Field<&R::total_count>,
                      Field<&R::last_close>, Field<&R::count>>;
};

template <>
struct Layout<wire::PsResp> {
  using R = wire::PsResp;
  static constexpr std::string_view name = "PsResp";
  using Fields =
      List<Field<&R::time>, Field<&R::last_close>, Field<&R::last>, Field<&R::volume>, Field<&R::count>>;
};

template <>
struct Layout<wire::HisResp> {
  using R = wire::HisResp;
  static constexpr std::string_view name = "HisResp";
  using Fields =
      List<Field<&R::time>, Field<&R::begin_time>, Field<&R::end_time>, Field<&R::total_count>, Field<&R::count>>;
};

// Has the same 28 bytes as HisResp, but its own Layout lets a fault text tell the two answers
// apart.
template <>
struct Layout<wire::MMResp> {
  using R = wire::MMResp;
  static constexpr std::string_view name = "MMResp";
  using Fields =
      List<Field<&R::time>, Field<&R::begin_time>, Field<&R::end_time>, Field<&R::total_count>, Field<&R::count>>;
};

// The head of one full-sort block; its eight record slots follow.
using FullSortBlockHead = List<Field<&wire::FsResp::time>, Field<&wire::FsResp::count>>;

// A single four-byte result. AuthResp has no Layout beside it, because its cookie has no fixed
// length and is decoded by hand in the codec.
template <>
struct Layout<wire::LoginResp> {
  using R = wire::LoginResp;
  static constexpr std::string_view name = "LoginResp";
  using Fields = List<Field<&R::result>>;
};

}  // namespace feedgate::fields
