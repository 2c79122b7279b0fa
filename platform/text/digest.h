// Message digests as the services this system talks to spell them.
#pragma once

#include <string>
#include <string_view>

namespace plat::text {

// The MD5 digest of `bytes` in lower-case hexadecimal (32 characters), or
// an empty string when the digest cannot be made.
std::string md5Hex(std::string_view bytes);

}  // namespace plat::text
