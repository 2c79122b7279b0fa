/*
 * Computes MD5 digests and AES-128-CBC blocks through the function table from cryptoLibrary(). A
 * null table, like a failing call, comes back as an empty result or false, not as an exception.
 */
#include "digest.h"

#include <algorithm>
#include <climits>

#include "crypto_library.h"

namespace plat::text {

std::optional<std::array<unsigned char, 16>> md5(std::string_view bytes) {
    const detail::CryptoLibrary* crypto = detail::cryptoLibrary();
    if (crypto == nullptr) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (crypto->digest(bytes.data(), bytes.size(), digest, &length, crypto->md5(), nullptr) != 1 || length != 16)
        return std::nullopt;
    std::array<unsigned char, 16> out{};
    std::copy(digest, digest + 16, out.begin());
    return out;
}

std::string md5Hex(std::string_view bytes) {
    const auto digest = md5(bytes);
    if (!digest) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest->size());
    for (const unsigned char byte : *digest) {
        // The high half goes first: byte 0x4F gives "4", then "f".
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

bool aes128CbcZeroIv(CipherDirection direction, const unsigned char* key, const unsigned char* in, std::size_t size,
                     unsigned char* out) {
    // The cipher call takes an int length, so a size above INT_MAX would not survive the cast
    // below.
    if (size % 16 != 0 || size > static_cast<std::size_t>(INT_MAX)) return false;
    const detail::CryptoLibrary* crypto = detail::cryptoLibrary();
    if (crypto == nullptr) return false;
    EVP_CIPHER_CTX* context = crypto->cipherNew();
    if (context == nullptr) return false;
    const unsigned char iv[16] = {};
    int length = 0, tail = 0;
    // The steps stop at the first failure, but the context is still freed below. Padding must be
    // off before the final step: with it on, encrypting 32 bytes would write 48 and overrun `out`.
    const bool ok =
        crypto->cipherInit(context, crypto->aes128Cbc(), nullptr, key, iv, direction == CipherDirection::encrypt) == 1 &&
        crypto->cipherSetPadding(context, 0) == 1 &&
        crypto->cipherUpdate(context, out, &length, in, static_cast<int>(size)) == 1 &&
        crypto->cipherFinal(context, out + length, &tail) == 1;
    crypto->cipherFree(context);
    return ok && static_cast<std::size_t>(length + tail) == size;
}

}  // namespace plat::text
