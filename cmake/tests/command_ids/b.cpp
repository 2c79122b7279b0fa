#include <cstdint>

namespace {
constexpr std::uint32_t kFixtureCopy = 45999;
#define UM_FIXTURE_LOCAL (WM_USER + 7)
}  // namespace
