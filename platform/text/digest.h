// Message digests and the block cipher the stored files and the services
// this system talks to use. libcrypto computes them; it is opened on the
// first call (see crypto_library.h).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plat::text {

// The MD5 digest of `bytes`, or nothing when it cannot be made.
std::optional<std::array<unsigned char, 16>> md5(std::string_view bytes);

// The MD5 digest of `bytes` in lower-case hexadecimal (32 characters), or
// an empty string when the digest cannot be made.
std::string md5Hex(std::string_view bytes);

enum class CipherDirection { encrypt, decrypt };

// AES-128 in CBC mode with a zero initialisation vector and no padding, over
// `size` bytes (whole 16-byte blocks) from `in` to `out` (the same size;
// they may be the same buffer). `key` is 16 bytes. False on a cipher error,
// a size that is not whole blocks, or when libcrypto cannot be opened.
bool aes128CbcZeroIv(CipherDirection direction, const unsigned char* key, const unsigned char* in, std::size_t size,
                     unsigned char* out);

}  // namespace plat::text
