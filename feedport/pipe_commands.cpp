/*
 * Ties record sizes of the pipe to their structs at compile time, and looks up kind slots and
 * command entries.
 */
#include "pipe_commands.h"

#include <algorithm>
#include <iterator>

#include "feedgate/api/feedgate_records.h"

namespace feedport {
namespace {


// The sizes above are the records' own.
static_assert(kCommoditySize == sizeof(stCommodity));
static_assert(kBlockSize == sizeof(stBlock));
static_assert(kAllocateSize == sizeof(stAllocate_T));
static_assert(kQuoteSize == sizeof(stQuote_T));
static_assert(kTitleSize == sizeof(stTitle));
static_assert(kFullSortSize == sizeof(stFullSort_T));
static_assert(kTitleDescSize == sizeof(stTitleDesc));
static_assert(kDividedInfoSize == sizeof(stDividedInfo_T));
static_assert(kUserInfoSize == sizeof(stUserInfo));
static_assert(kHistorySize == sizeof(stHistory_T));
static_assert(kMinuteSize == sizeof(stMinute_T));
static_assert(kDealSize == sizeof(stDeal_T));
static_assert(kPriceStatSize == sizeof(stPriceStat_T));

}  // namespace

// The index in kServed is the slot: type 9 gives 2, and an unlisted type such as 7 gives the last
// slot, 8. Reordering the list would change which message ids belong to a type.
int kindSlot(std::uint32_t dataType) {
    static constexpr std::uint32_t kServed[kKindSlots - 1] = {2, 3, 9, 5, 11, 6, 4, 8};
    for (int i = 0; i < kKindSlots - 1; ++i)
        if (kServed[i] == dataType) return i;
    return kKindSlots - 1;
}

const CommandInfo* commandTable(std::size_t& count) {
    count = std::size(kCommandTable);
    return kCommandTable;
}

std::optional<CommandInfo> findCommand(std::uint32_t id) {
    // The search needs kCommandTable sorted by id. It stops at the first id not below the one
    // asked for: 34 lands on 35, and the equality test turns it down.
    const auto it = std::lower_bound(std::begin(kCommandTable), std::end(kCommandTable), id,
                                     [](const CommandInfo& c, std::uint32_t v) { return c.id < v; });
    if (it == std::end(kCommandTable) || it->id != id) return std::nullopt;
    return *it;
}

}  // namespace feedport
