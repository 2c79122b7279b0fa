#pragma once
// Chinese names of the synthetic market: commodity names built from syllable
// tables, and the names of the industry, region and concept blocks.

#include <cstddef>
#include <string>

namespace testkit::world {

inline constexpr int kIndustryCount = 12;
inline constexpr int kRegionCount = 8;
inline constexpr int kConceptCount = 6;

std::string industryName(int index);
std::string regionName(int index);
std::string conceptName(int index);
// A share's name from its serial number and its industry: serials differ,
// names of one industry differ.
std::string shareName(std::size_t serial, int industry);
std::string fundName(std::size_t serial);
std::string bondName(std::size_t serial);

}  // namespace testkit::world
