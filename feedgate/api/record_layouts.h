/*
 * Describes at compile time which members make up each record's bytes and in what order. The order
 * of a list is the order on the pipe, so moving an entry changes the format for both directions at
 * once. Members that share one integer go through a word type, whose get builds the integer for
 * writing and whose set splits it after reading; the two must stay exact inverses. Padding is
 * listed too, since record_codec.cpp requires each list's size to equal the size of its struct.
 */
#pragma once
// The field lists of the data API's fixed records (field_list.h), with the
// packed words and the market-monitor head that the wire records share.

#include <cstdint>
#include <string_view>

#include "feedgate/api/feedgate_records.h"
#include "feedgate/api/field_list.h"

namespace feedgate::fields {

// ---- Packed words shared by several records ------------------------------------
// red_green in bits 0-7, index_lead in bits 8-31 (minute records).
template <typename R>
struct LeadWord {
  using Word = uint32_t;
  // The mask keeps red_green from spilling into the bits of index_lead, whose own bits above the
  // 24th are lost in the shift. For example, red_green 1 and index_lead 3 give 0x301.
  static Word get(const R& r) {
    return (static_cast<uint32_t>(r.red_green) & 0xFFu) | (static_cast<uint32_t>(r.index_lead) << 8);
  }
  // Undoes get: 0x301 gives back 1 and 3. The word is unsigned, so the right shift fills with
  // zeros and index_lead needs no mask.
  static void set(R& r, Word w) {
    r.red_green = w & 0xFFu;
    r.index_lead = w >> 8;
  }
};

// last_volume in bits 0-61, last_inout in bits 62-63 (quote records).
template <typename R>
struct LastVolumeWord {
  using Word = uint64_t;
  // The low 62 bits set; the two bits left over hold last_inout.
  static constexpr uint64_t kVolumeMask = (1ULL << 62) - 1;
  // Without the mask a volume of 2^62 or more, or a negative one, would overwrite the two bits of
  // last_inout. For example, last_volume 5 and last_inout 1 give 0x4000000000000005.
  static Word get(const R& r) {
    return (static_cast<uint64_t>(r.last_volume) & kVolumeMask) | (static_cast<uint64_t>(r.last_inout) << 62);
  }
  // last_inout comes back as 0 to 3, last_volume as a value below 2^62.
  static void set(R& r, Word w) {
    r.last_volume = w & kVolumeMask;
    r.last_inout = w >> 62;
  }
};

// trade_type1 in bits 0-1, trade_type2 in bits 2-7, deal_count in 8-31.
struct DealWord {
  using Word = uint32_t;
  // The parts are joined without masks, so each must already fit its bits: trade_type1 below 4,
  // trade_type2 below 64. For example, 1, 3 and a deal_count of 10 give 1 + 12 + 2560 = 0xA0D.
  static Word get(const stDeal_T& r) {
    return static_cast<uint32_t>(r.trade_type1) | (static_cast<uint32_t>(r.trade_type2) << 2) |
           (static_cast<uint32_t>(r.deal_count) << 8);
  }
  // trade_type2 needs its mask after the shift because deal_count lies right above it: 0xA0D >> 2
  // is 0x283, and its low six bits are 3.
  static void set(stDeal_T& r, Word w) {
    r.trade_type1 = w & 0x3u;
    r.trade_type2 = (w >> 2) & 0x3Fu;
    r.deal_count = w >> 8;
  }
};

// The 33 packed bytes of a market-monitor event: the head of
// stMarketMonitorEvent on the pipe and the wire record MM.
template <typename R>
using MarketMonitorHead = List<Field<&R::time>, Field<&R::cid>, Field<&R::event_type>, Field<&R::price>,
                               Field<&R::volume>, Field<&R::increase_ratio>, Field<&R::increase_speed>>;

// ---- Records ---------------------------------------------------------------------
template <>
struct Layout<stCommodity> {
  using R = stCommodity;
  // This text names the record in the report of a refused decode, as in "record stQuote_T".
  static constexpr std::string_view name = "stCommodity";
  using Fields = List<Field<&R::code>, Field<&R::name>, Field<&R::id>, Field<&R::market>, Field<&R::exchange>,
                      Field<&R::type>, Field<&R::status>, Field<&R::scale>, Field<&R::custom>,
                      Zeroed<&R::padding>, Field<&R::moneysign>>;
};

// The padding stands between market and index_id, where the struct has it; without the entry
// index_id and all that follows would be read from the wrong offset.
template <>
struct Layout<stBlock> {
  using R = stBlock;
  static constexpr std::string_view name = "stBlock";
  using Fields = List<Field<&R::id>, Field<&R::kind>, Field<&R::blockno>, Field<&R::name>, Field<&R::market>,
                      Zeroed<&R::padding>, Field<&R::index_id>, Field<&R::attr>, Field<&R::count>,
                      Field<&R::extra>>;
};

template <>
struct Layout<stMarketStatus_T> {
  using R = stMarketStatus_T;
  static constexpr std::string_view name = "stMarketStatus_T";
  using Fields = List<Field<&R::time>, Field<&R::market_id>, Field<&R::market_status>>;
};

// 240 bytes. The word shared by last_volume and last_inout takes bytes 188 to 195, so a change of
// width in an earlier field moves it.
template <>
struct Layout<stQuote_T> {
  using R = stQuote_T;
  static constexpr std::string_view name = "stQuote_T";
  using Fields =
      List<Field<&R::cid>, Field<&R::time>, Field<&R::last>, Field<&R::amount>, Field<&R::volume>,
           Field<&R::open_interest>, Field<&R::last_close>, Field<&R::open>, Field<&R::high>, Field<&R::low>,
           Field<&R::buy_price>, Field<&R::sell_price>, Field<&R::buy_volume>, Field<&R::sell_volume>,
           Field<&R::in_volume>, Field<&R::out_volume>, Word<LastVolumeWord<R>>, Field<&R::aux_price1>,
           Field<&R::aux_price2>, Field<&R::pre_settle>, Field<&R::pre_open_interest>, Field<&R::settle>,
           Field<&R::open_volume>, Field<&R::close_volume>, Field<&R::deal_count>, Field<&R::income_rate>,
           Field<&R::increase_speed>, Field<&R::rank>>;
};

// 20 bytes a record, the divisor DecodeList uses to test a count: 100 bytes present allow at most
// 5 records.
template <>
struct Layout<stFullSort_T> {
  using R = stFullSort_T;
  static constexpr std::string_view name = "stFullSort_T";
  using Fields = List<Field<&R::cid>, Field<&R::last_close>, Field<&R::last>, Field<&R::sort_data>>;
};

template <>
struct Layout<stTitle> {
  using R = stTitle;
  static constexpr std::string_view name = "stTitle";
  using Fields = List<Field<&R::id>, Field<&R::col1>, Field<&R::col2>, Field<&R::kind>, Field<&R::format>,
                      Field<&R::col5>, Field<&R::name>, Field<&R::table>, Field<&R::col8>, Field<&R::up_colour>,
                      Field<&R::down_colour>, Field<&R::equal_colour>, Field<&R::col12>, Field<&R::attribute>,
                      Field<&R::sort_expr>>;
};

template <>
struct Layout<stTitleDesc> {
  using R = stTitleDesc;
  static constexpr std::string_view name = "stTitleDesc";
  using Fields = List<Field<&R::id>, Field<&R::format>>;
};

// amount comes before volume. Both are 8 bytes wide, so swapping them would pass the size check
// and silently exchange the two values.
template <>
struct Layout<stHistory_T> {
  using R = stHistory_T;
  static constexpr std::string_view name = "stHistory_T";
  using Fields = List<Field<&R::time>, Field<&R::close>, Field<&R::amount>, Field<&R::volume>,
                      Field<&R::open_interest>, Field<&R::last_close>, Field<&R::open>, Field<&R::high>,
                      Field<&R::low>>;
};

// 40 bytes, the last four being the word that red_green and index_lead share.
template <>
struct Layout<stMinute_T> {
  using R = stMinute_T;
  static constexpr std::string_view name = "stMinute_T";
  using Fields = List<Field<&R::time>, Field<&R::price>, Field<&R::amount>, Field<&R::volume>, Field<&R::average>,
                      Field<&R::open_interest>, Word<LeadWord<R>>>;
};

// 44 bytes. The packed word follows the first 28 bytes and stands for three members, which
// therefore have no entries of their own.
template <>
struct Layout<stDeal_T> {
  using R = stDeal_T;
  static constexpr std::string_view name = "stDeal_T";
  using Fields = List<Field<&R::time>, Field<&R::price>, Field<&R::amount>, Field<&R::volume>, Word<DealWord>,
                      Field<&R::interest_change>, Field<&R::open_volume>, Field<&R::close_volume>>;
};

// 24 bytes a record.
template <>
struct Layout<stPriceStat_T> {
  using R = stPriceStat_T;
  static constexpr std::string_view name = "stPriceStat_T";
  using Fields = List<Field<&R::price>, Field<&R::in_volume>, Field<&R::volume>, Field<&R::deal_count>>;
};

template <>
struct Layout<stAllocate_T> {
  using R = stAllocate_T;
  static constexpr std::string_view name = "stAllocate_T";
  using Fields = List<Field<&R::type>, Field<&R::dividend_date>, Field<&R::alloc_interest>, Field<&R::give>,
                      Field<&R::extend>, Field<&R::match>, Field<&R::exact_match_price>, Field<&R::factor>,
                      Field<&R::cash_adjust>, Field<&R::share_ratio>>;
};

template <>
struct Layout<stDividedInfo_T> {
  using R = stDividedInfo_T;
  static constexpr std::string_view name = "stDividedInfo_T";
  using Fields = List<Field<&R::time>, Field<&R::mode>>;
};

// 64 + 1024 bytes. Both arrays travel whole, including what follows their NUL, so the size does
// not depend on the texts.
template <>
struct Layout<stUserInfo> {
  using R = stUserInfo;
  static constexpr std::string_view name = "stUserInfo";
  using Fields = List<Field<&R::username>, Field<&R::cookie>>;
};

}  // namespace feedgate::fields
