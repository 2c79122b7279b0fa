#pragma once
// Protection of formula records. The five protected members of a record
// (variable names, draw strings, stored code, scripts, source) are written as
// AES-128-CBC blocks whose key derives from the record's own identity fields;
// a password is kept as a 32-bit rolling hash. Both are obfuscation against
// casual reading of the formula files, not security: the seeds below are part
// of the file format and cannot change without losing every existing file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CFormula;

namespace quantcore {

class BinaryInArchive;
class BinaryOutArchive;

inline constexpr uint32_t kBlockKeySeed = 0x20130226u;      // first 4 bytes of the key material
inline constexpr uint32_t kPasswordHashSeed = 0x3C6EF372u;  // start value of the password hash
inline constexpr int kPasswordHashRotation = 8;
inline constexpr size_t kPasswordHashBytes = 45;
// A block's plaintext (count word + payload + padding) fits the work area.
inline constexpr size_t kBlockWorkArea = 512000;
inline constexpr size_t kMaxBlockPayload = kBlockWorkArea - 4;

// Rolling hash of at most the first 45 bytes of a GBK password.
uint32_t password_hash(std::string_view gbk);

// The 16 key characters of a record's blocks: the first half of the upper-case
// hexadecimal MD5 of seed, time, reserved bytes, reserved text, name,
// attribute B and user id.
std::string block_key(const CFormula& formula);

// Writes one block: the int32 padded size N (0 for an empty payload), then
// N bytes of ciphertext. A payload above kMaxBlockPayload throws
// archive_exception.
void write_block(BinaryOutArchive& out, const std::string& key, const uint8_t* payload, size_t size);
// Reads one block. False when its count is 0 or less (nothing follows);
// otherwise fills payload with the L decrypted bytes. A count above the work
// area, not a whole number of cipher blocks, or a length L above N - 4 throws
// archive_exception.
bool read_block(BinaryInArchive& in, const std::string& key, std::vector<uint8_t>& payload);

// Text payloads: UTF-16 code units without terminator; read back up to the
// first zero unit.
std::vector<uint8_t> text_payload(const std::wstring& text);
std::wstring payload_text(const std::vector<uint8_t>& payload);

// The descrambler of the older layout's source text: byte i XOR byte (i mod 4)
// of the key word, least significant first. One process-wide object whose
// word starts as the hash of the empty text.
class CEncryptXOR {
public:
    CEncryptXOR() { set_key_text(""); }
    virtual ~CEncryptXOR() = default;
    static CEncryptXOR& instance();
    void set_key(uint32_t word) { m_dwKey = word; }
    void set_key_text(const std::string& gbk);
    uint32_t key() const { return m_dwKey; }
    std::vector<uint8_t> decrypt(const uint8_t* data, size_t size) const;

private:
    uint32_t m_dwKey = 0;
    std::string m_strKey;  // at most 45 bytes
};

}  // namespace quantcore
