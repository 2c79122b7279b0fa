#pragma once
// The salts of the world's random streams, shared by the listing and the
// price files of the world.

#include <cstdint>

namespace testkit::world {

// Salts keep the random streams of different quantities apart.
enum Salt : std::uint64_t {
    kReturn = 1, kOpen, kHigh, kLow, kVolume, kInterest, kMinuteStep, kMinuteExtreme,
    kMinuteWeight, kTickCount, kBook, kIndustry, kRegion, kConcept, kDividend, kName,
    kPrice, kShares, kMinuteOrder, kMinuteSpan, kListing,
};

}  // namespace testkit::world
