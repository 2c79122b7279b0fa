#pragma once
// Stored cloud index files: version (4 bytes LE), n (4 bytes LE), then n
// bytes of AES-128-CBC (zero IV, no padding scheme) over the plain block
// L (4 bytes LE), the L downloaded bytes, zero fill up to a multiple of 16.
// The key is the first 16 characters of the upper-case hex MD5 of the
// version bytes, followed by the settings' key text for the current version.

#include <cstdint>
#include <memory>
#include <string>

namespace quantcore {

inline constexpr int32_t kIndexFileVersion = 0x20130301;

// Writes the enciphered form of source to dest, whole or not at all (dest
// then stays as it was). False when source cannot be read or dest written.
bool encrypt_index_file(const std::string& dest, const std::string& source);
// The downloaded bytes of a stored file and their count; no array and size 0
// when the file cannot be read or is corrupt (shorter than 8 + n, n not a
// multiple of 16, or L above n - 4).
std::unique_ptr<char[]> decrypt_index_file(int& size, const std::string& path);
// The same over the bytes of a stored file held in memory.
std::unique_ptr<char[]> decrypt_index_bytes(int& size, const unsigned char* data, size_t length);
// The 32-character key text of a version; key unchanged when no digest.
void make_index_file_key(int version, std::string& key);

}  // namespace quantcore
