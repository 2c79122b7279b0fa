#pragma once
// Numbers the quote views share with the programs that host them: private
// messages, menu command ids, title ids with a fixed role and block id
// ranges. One home for them so views, tests and hosts agree.

#include <cstdint>

#include "panel_codes.h"
#include "ui/program_messages.h"
#include "view_messages.h"

namespace qvquote {

// Messages to the host window (relayed by the page to every content).
inline constexpr std::uint32_t UM_QUOTATIONDATAPULL = 45427;
inline constexpr std::uint32_t UM_QUOTATIONDATAPUSH = 45428;
inline constexpr std::uint32_t UM_MARKETMONITORPULL = 45433;
inline constexpr std::uint32_t UM_MARKETMONITORPUSH = 45434;

// Pop-up menu commands.
inline constexpr int ID_DEL_SELFBLOCK_FIRST = 45465;  // .. 45475
inline constexpr int kSelfBlockCommandCount = 11;

// Keys posted as WM_KEYUP for the menu's open and company entries.
inline constexpr unsigned VK_F5_KEY = 116;
inline constexpr unsigned VK_F10_KEY = 121;

// Titles with a fixed role.
inline constexpr int kTitleCommodityId = 6;
inline constexpr int kTitleName = 8;
inline constexpr int kTitleLast = 33;
inline constexpr int kTitleChange = 90;
inline constexpr int kTitleChangeRate = 91;
inline constexpr int kTitleRowNumber = 119;
inline constexpr int kTitleUserOrder = 4096;
inline constexpr int kPseudoTitleRowKey = -10;  // the cache's row key of each row

// Blocks.
inline constexpr std::uint32_t kSelfBlockFirst = 0xFFFD0001;  // custom-stock groups
inline constexpr std::uint32_t kSelfBlockLast = 0xFFFD000A;
inline constexpr std::uint32_t kUserBlockFirst = 0xFFFD1001;  // further user blocks
inline constexpr std::uint32_t kUserBlockLast = 0xFFFD4000;
inline constexpr std::uint32_t kGroupRangeFirst = 0xFFFD0000;  // re-read on a re-select
inline constexpr std::uint32_t kGroupRangeEnd = 0xFFFD0100;
inline constexpr std::uint32_t kBoardStartBlock = 0xFFFFFFFF;
inline constexpr std::uint32_t kBoardDefaultBlock = 0xFFFC0000;
inline constexpr std::uint32_t kMonitorDefaultBlock = 0xFFFC00FC;
inline constexpr std::uint32_t kFixedBlockBase = 0x40000;
inline constexpr std::uint32_t kAppendPosition = 0xFFFFFFFF;

// Data kinds the views subscribe.
inline constexpr int kDataSortedList = 3;
inline constexpr int kDataFullSort = 9;
inline constexpr int kDataMarketMonitor = 11;

// The open upper bound of decimal times: after the newest record.
inline constexpr std::uint64_t kOpenTime = 30010101000000000ULL;

inline bool isSelfBlock(std::uint32_t block) { return block >= kSelfBlockFirst && block <= kSelfBlockLast; }
inline bool isUserOrderBlock(std::uint32_t block) {
    return isSelfBlock(block) || (block >= kUserBlockFirst && block <= kUserBlockLast);
}

}  // namespace qvquote
