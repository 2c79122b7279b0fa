#pragma once
// Ex-rights data of the data API.

#include <cstddef>
#include <cstdint>

#include "feedgate/api/api_constants.h"
#include "feedgate/api/enums.h"

#pragma pack(push, 4)
// One dividend or allotment event. Fixed layout, 76 bytes, no padding.
// Forward adjustment of a price P before dividend_date: (P + A) / B;
// backward adjustment on or after it: P * B - A, with A = cash_adjust and
// B = share_ratio.
struct stAllocate_T {
  int32_t type = 0;  // always 0
  int64_t dividend_date = 0;  // decimal timestamp, time part 0
  double alloc_interest = 0;  // cash dividend per share * scale
  double give = 0;            // bonus shares per share
  double extend = 0;          // transferred shares per share
  double match = 0;           // rights shares per share
  double exact_match_price = 0;  // rights issue price * scale
  double factor = 1.0;
  double cash_adjust = 0;  // exact_match_price * match - alloc_interest (A)
  double share_ratio = 0;  // 1 + give + extend + match (B)
};

// The ex-rights choice passed by value to the K-line fetches. Fixed layout,
// 12 bytes, no padding.
struct stDividedInfo_T {
  int64_t time = 0;  // callers pass kUnsetTime; not read by the data service
  int32_t mode = DIVIDED_NONE;                        // eDividedInfo_T
};
#pragma pack(pop)

static_assert(sizeof(stAllocate_T) == 76);
static_assert(offsetof(stAllocate_T, dividend_date) == 4);
static_assert(offsetof(stAllocate_T, alloc_interest) == 12);
static_assert(offsetof(stAllocate_T, give) == 20);
static_assert(offsetof(stAllocate_T, extend) == 28);
static_assert(offsetof(stAllocate_T, match) == 36);
static_assert(offsetof(stAllocate_T, exact_match_price) == 44);
static_assert(offsetof(stAllocate_T, factor) == 52);
static_assert(offsetof(stAllocate_T, cash_adjust) == 60);
static_assert(offsetof(stAllocate_T, share_ratio) == 68);

static_assert(sizeof(stDividedInfo_T) == 12);
static_assert(offsetof(stDividedInfo_T, mode) == 8);
