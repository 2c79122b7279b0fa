#pragma once
// Lists kept as one text value in a layout: every entry follows a comma, so
// the text begins with one (",VOL,MACD"); an empty list is ",". A stored
// text holds at most 1022 wide characters; entries that would pass that are
// left out whole, so no name or number is ever cut in two.
//
// Commodity ids are written as signed 32-bit decimals (4294705152 is written
// -262144) and read back to the same unsigned ids.

#include <cstdint>
#include <string>
#include <vector>

namespace qvpanel::list_text {

inline constexpr std::size_t kMaxWideChars = 1022;

// GB2312 text of the names.
std::string joinNames(const std::vector<std::wstring>& names);
std::string joinIds(const std::vector<std::uint32_t>& ids);

// Splits at every comma and skips empty pieces.
std::vector<std::wstring> splitNames(const std::string& text);
// Pieces that are not a decimal number with an optional sign within 32 bits
// (spaces included) are skipped; a negative number gives its 32-bit two's
// complement.
std::vector<std::uint32_t> splitIds(const std::string& text);

}  // namespace qvpanel::list_text
