/*
 * Repeats three message numbers of a.h under names of its own.
 */
#include <cstdint>

namespace {
constexpr std::uint32_t kFixtureCopy = 45999;
#define UM_FIXTURE_LOCAL (WM_USER + 7)
constexpr std::uint32_t kFixtureAppCopy = plat::WM_APP + 0x31;
}  // namespace
