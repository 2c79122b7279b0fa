#pragma once
// How field values are written into requests and read from replies. None of
// these look at the process locale: numbers are always in the classic form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace spot::wire {

std::string formatInt(std::int64_t value);
// The "%.16g" form: 12.5, 0.1, 385.
std::string formatReal(double value);

// The whole text one decimal integer with an optional sign, white space
// around it allowed; nothing when empty, not a number or out of range.
std::optional<std::int64_t> strictInt64(std::string_view text);
std::optional<std::int32_t> strictInt32(std::string_view text);

// The atoi reading: leading white space, optional sign, the digits up to the
// first other character; 0 without digits; saturating at the type's limits.
std::int32_t lenientInt32(std::string_view text);
std::int64_t lenientInt64(std::string_view text);
// The atof reading; 0 when nothing is readable.
double lenientReal(std::string_view text);

}  // namespace spot::wire
