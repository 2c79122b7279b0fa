#pragma once
// Constants of the market-data frame protocol: type codes, flag bits and
// record sizes. The one home of these numbers for the encoder, the decoder,
// the channels and the test server.
//
// All integers on the wire are little-endian and records are packed, so
// several records have odd sizes and fields at odd offsets.

#include <cstddef>
#include <cstdint>

namespace feedgate::wire {

// ---- Base type codes (data requests equal their eDataType_T) ---------------
inline constexpr uint16_t kTypeMarketStatus = 1;
inline constexpr uint16_t kTypeQuoteList = 2;
inline constexpr uint16_t kTypeQuoteSort = 3;  // full quote records
inline constexpr uint16_t kTypeMinute = 4;
inline constexpr uint16_t kTypeDeal = 5;
inline constexpr uint16_t kTypePriceStat = 6;
inline constexpr uint16_t kTypeUnused = 7;  // answers ignored, not traced
inline constexpr uint16_t kTypeHistory = 8;
inline constexpr uint16_t kTypeFullSort = 9;
inline constexpr uint16_t kTypeShortQuoteSort = 10;  // short quote records
inline constexpr uint16_t kTypeMarketMonitor = 11;
inline constexpr uint16_t kTypeHistoryMinute = 12;
inline constexpr uint16_t kTypeAuth = 0x1001;
inline constexpr uint16_t kTypeLogin = 0x1002;

// ---- Flag bits added to a base code ------------------------------------------
// Subscription form: kept registered and re-sent; answered as 0xC000 forms.
inline constexpr uint16_t kFlagSubscription = 0x4000;
// Real-time push form, carried by the push channel.
inline constexpr uint16_t kFlagRealPush = 0x0800;
// Response; bits 0-14 carry the request's code.
inline constexpr uint16_t kFlagResponse = 0x8000;
inline constexpr uint16_t kFlagSubscriptionResponse = 0xC000;

// ---- Real-time push requests ---------------------------------------------------
inline constexpr uint16_t kTypePushQuoteList = 0x4802;
inline constexpr uint16_t kTypePushMinute = 0x4804;
inline constexpr uint16_t kTypePushDeal = 0x4805;
inline constexpr uint16_t kTypePushHistory = 0x4808;
inline constexpr uint16_t kTypePushCancel = 0x480D;
// Authentication and login answers of the push channel's family.
inline constexpr uint16_t kTypeSignInFamily = 0x9000;

// ---- Internal request kinds, never sent to a server -----------------------------
inline constexpr uint16_t kTypeInternalUrlFetch = 0x0C01;
inline constexpr uint16_t kTypeInternalHistoryDownload = 0x0C02;
inline constexpr uint16_t kTypeFailureNotice = 0x0C10;

// A response type belongs to the push channel when bit 0x0800 is set or it
// is the sign-in family code itself.
constexpr bool IsPushChannelType(uint16_t type) {
  return (type & kFlagRealPush) != 0 || type == kTypeSignInFamily;
}
constexpr bool IsResponseType(uint16_t type) { return (type & kFlagResponse) != 0; }
// The request code a response answers (bits 0-14).
constexpr uint16_t RequestCodeOf(uint16_t response_type) {
  return static_cast<uint16_t>(response_type & 0x7FFF);
}

// ---- Sizes ---------------------------------------------------------------------
inline constexpr size_t kFrameHeaderSize = 8;
inline constexpr uint16_t kMaxRecordNumber = 0x7FFF;  // 15-bit field

inline constexpr size_t kMsReqSize = 4;
inline constexpr size_t kQlReqSize = 12;
inline constexpr size_t kQsReqSize = 28;
inline constexpr size_t kMinReqSize = 10;
inline constexpr size_t kDlReqSize = 16;
inline constexpr size_t kPsReqSize = 12;
inline constexpr size_t kHisReqSize = 17;
inline constexpr size_t kFsReqSize = 24;
inline constexpr size_t kMMReqSize = 14;
inline constexpr size_t kHisMinReqSize = 12;
inline constexpr size_t kAuthReqSize = 66;

inline constexpr size_t kMsSize = 11;
inline constexpr size_t kFullQuoteSize = 240;
inline constexpr size_t kShortQuoteSize = 132;
inline constexpr size_t kMinSize = 34;
inline constexpr size_t kHisMinSize = 26;
inline constexpr size_t kDlSize = 44;
inline constexpr size_t kPsSize = 24;
inline constexpr size_t kHisSize = 48;
inline constexpr size_t kFsSize = 20;
inline constexpr size_t kMMSize = 33;

inline constexpr size_t kQsRespSize = 10;
inline constexpr size_t kMinRespSize = 40;
inline constexpr size_t kDlRespSize = 32;
inline constexpr size_t kPsRespSize = 26;
inline constexpr size_t kHisRespSize = 28;
inline constexpr size_t kMMRespSize = 28;
inline constexpr size_t kFsRespSlots = 8;
inline constexpr size_t kFsRespSize = 10 + kFsRespSlots * kFsSize;  // 170
// The trace steps through history blocks as if each held one bar.
inline constexpr size_t kHisRespTraceStep = kHisRespSize + kHisSize;  // 76

// Quote-list requests carry at most this many records.
inline constexpr size_t kMaxQuoteListRecords = 200;

// Block ids above 0xFFFC0000 travel as the id plus 0x40000 (mod 2^32).
inline constexpr uint32_t kMarketBlockBase = 0xFFFC0000u;
inline constexpr uint32_t kWireBlockShift = 0x40000u;

}  // namespace feedgate::wire
