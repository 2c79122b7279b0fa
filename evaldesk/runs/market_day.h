#pragma once
// "Today" for the dialogs' dates: the market's day as the data service last
// heard the Shanghai market, which a demo or a replayed market may hold away
// from the wall clock; the wall clock while nothing was heard.
//
// Thread safety: as the data API it reads.

#include <cstdint>

namespace evaldesk {

// Seconds since 1970 of the market's clock (or the wall clock).
std::int64_t marketNow();

}  // namespace evaldesk
