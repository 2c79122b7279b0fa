#pragma once
// Base64 as the driver's files store it.

#include <string>
#include <string_view>

namespace zerl {

// Standard alphabet; any other character counts as 0. Four characters give
// up to three bytes ("=" in the third or fourth place gives fewer); CR and LF
// are skipped. A trailing group of fewer than four characters is read as if
// padded with "=".
std::string Base64Decode(std::string_view text);
std::string Base64Encode(std::string_view bytes);

// Overwrites the string's bytes before it is released (for decoded secrets).
void WipeString(std::string& secret);

}  // namespace zerl
