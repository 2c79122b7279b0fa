#pragma once
// The record of one automatic signal share (message 45436, UM_AUTOSHARE),
// posted by the main view's automatic sharing to its own window and relayed
// to every content of the page in the lParam. The view owns it and frees it
// once every content has seen it; a content reads it and keeps nothing.

#include <cstdint>

// The arguments of one chart picture, in the order the K-line chart takes
// them: the commodity, the formula's id, the signal's start and end (seconds
// since 1970), its state and the rise after it in percent.
struct AutoShareRequest {
    std::uint32_t commodityId = 0;
    std::int32_t formulaId = 0;
    std::int64_t third = 0;
    std::int64_t fourth = 0;
    std::int32_t fifth = 0;
    double sixth = 0;
};
static_assert(sizeof(AutoShareRequest) == 40);
