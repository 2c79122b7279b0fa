/*
 * Converts downloaded index files to and from their stored, enciphered form. Encrypting reads the
 * source, puts a length in front, fills up to whole cipher blocks and writes the result behind an
 * eight-byte header. Decrypting checks the header against the bytes at hand before it deciphers,
 * then checks the inner length before it copies. Both directions derive the key from the version
 * number, which for reading comes from the file.
 */
#include "quantcore/data/cloud/index_file_cipher.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "quantcore/data/formula_settings.h"
#include "system/atomic_file.h"
#include "text/digest.h"

namespace quantcore {
namespace {

void putLe32(std::vector<unsigned char>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t getLe32(const unsigned char* p) {
    // Each byte is widened to uint32_t before its shift, since a promoted int could overflow when
    // shifted by 24.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool readAll(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// AES-128-CBC over whole blocks, zero IV, no padding; false on a cipher error.
bool crypt(bool encrypt, int version, const unsigned char* in, int n, unsigned char* out) {
    std::string key;
    make_index_file_key(version, key);
    // The key stays empty when no digest could be made, and this check turns that into a failure.
    if (key.size() < 16) return false;
    return plat::text::aes128CbcZeroIv(encrypt ? plat::text::CipherDirection::encrypt : plat::text::CipherDirection::decrypt,
                                       reinterpret_cast<const unsigned char*>(key.data()), in,
                                       static_cast<std::size_t>(n), out);
}

}  // namespace

void make_index_file_key(int version, std::string& key) {
    std::string input(4, '\0');
    for (int i = 0; i < 4; ++i) input[i] = static_cast<char>(static_cast<uint32_t>(version) >> (8 * i));
    // For the current version 0x20130301 the input starts with the bytes 01 03 13 20 and the key
    // text follows; another version is hashed from its four bytes alone.
    if (version == kIndexFileVersion) input += data::formulaSettings().index_file_key_text;
    const auto digest = plat::text::md5(input);
    if (!digest) return;
    char hex[33];
    for (unsigned i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02X", (*digest)[i]);
    key.assign(hex, 32);
}

bool encrypt_index_file(const std::string& dest, const std::string& source) {
    std::vector<unsigned char> bytes;
    if (!readAll(source, bytes)) return false;
    const uint32_t L = static_cast<uint32_t>(bytes.size());
    // Rounds length field plus data up to whole blocks: L = 12 gives 31 / 16 * 16 = 16, L = 13
    // gives 32, and an empty file still takes 16.
    const uint32_t n = (L + 4 + 15) / 16 * 16;
    std::vector<unsigned char> plain(n, 0);
    putLe32(plain, 0, L);
    if (L) std::memcpy(plain.data() + 4, bytes.data(), L);
    std::vector<unsigned char> out(8 + n);
    putLe32(out, 0, static_cast<uint32_t>(kIndexFileVersion));
    putLe32(out, 4, n);
    if (!crypt(true, kIndexFileVersion, plain.data(), static_cast<int>(n), out.data() + 8)) return false;
    return plat::sys::writeFileAtomically(dest, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
}

std::unique_ptr<char[]> decrypt_index_bytes(int& size, const unsigned char* data, size_t length) {
    size = 0;
    if (!data || length < 8) return nullptr;
    const int version = static_cast<int>(getLe32(data));
    const uint32_t n = getLe32(data + 4);
    // The length test above keeps length - 8 from wrapping, and the upper bound lets n fit the int
    // that crypt takes.
    if (n < 16 || n % 16 != 0 || n > length - 8 || n > 0x7FFFFFF0u) return nullptr;
    std::vector<unsigned char> plain(n);
    if (!crypt(false, version, data + 8, static_cast<int>(n), plain.data())) return nullptr;
    const uint32_t L = getLe32(plain.data());
    if (L > n - 4) return nullptr;
    // An empty file gets a one-byte array, so the caller can tell it from the null of a failure.
    std::unique_ptr<char[]> out(new char[L ? L : 1]);
    if (L) std::memcpy(out.get(), plain.data() + 4, L);
    size = static_cast<int>(L);
    return out;
}

std::unique_ptr<char[]> decrypt_index_file(int& size, const std::string& path) {
    size = 0;
    std::vector<unsigned char> bytes;
    if (!readAll(path, bytes)) return nullptr;
    return decrypt_index_bytes(size, bytes.data(), bytes.size());
}

}  // namespace quantcore
