/*
 * Hashes formula passwords and reads and writes the encrypted blocks of a formula record. A caller
 * derives the key with block_key; write_block then encrypts length, payload and zero fill, and
 * read_block undoes it. Since the key comes from fields of the record itself, a reader must have
 * restored those fields before it asks for the key. CEncryptXOR undoes a simpler XOR scrambling
 * with one current key word.
 */
#include "quantcore/store/formula_protect.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "quantcore/store/ansi_text.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/formula.h"
#include "text/digest.h"

namespace quantcore {

uint32_t password_hash(std::string_view gbk) {
    uint32_t value = kPasswordHashSeed;
    size_t n = std::min(gbk.size(), kPasswordHashBytes);
    for (size_t i = 0; i < n; ++i) {
        value = (value << kPasswordHashRotation) | (value >> (32 - kPasswordHashRotation));
        // Each byte counts as signed, so 0xFF subtracts 1. For "A" the seed 0x3C6EF372 turns into
        // 0x6EF3723C, and adding 0x41 gives 0x6EF3727D.
        value += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(gbk[i])));
    }
    return value;
}

namespace {
void appendLe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void appendUnits(std::vector<uint8_t>& out, const std::wstring& text) {
    for (char16_t u : toUtf16(text)) appendLe(out, u, 2);
}

// AES-128-CBC, zero initialisation vector, no padding; size is a multiple of 16.
bool aes(bool encrypt, const std::string& key, const uint8_t* in, size_t size, uint8_t* out) {
    if (key.size() < 16) return false;
    return plat::text::aes128CbcZeroIv(encrypt ? plat::text::CipherDirection::encrypt : plat::text::CipherDirection::decrypt,
                                       reinterpret_cast<const unsigned char*>(key.data()), in, size, out);
}
}  // namespace

std::string block_key(const CFormula& f) {
    std::vector<uint8_t> material;
    appendLe(material, kBlockKeySeed, 4);
    appendLe(material, static_cast<uint64_t>(f.m_tModified), 8);
    material.insert(material.end(), f.m_abReserved, f.m_abReserved + sizeof f.m_abReserved);
    appendUnits(material, f.m_strReserved);
    appendUnits(material, f.m_strName);
    appendLe(material, f.m_dwAttrB, 4);
    appendLe(material, f.m_dwUserID, 4);
    const auto digest = plat::text::md5(std::string_view(reinterpret_cast<const char*>(material.data()), material.size()))
                            .value_or(std::array<unsigned char, 16>{});
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02X", digest[i]);
    // These 16 characters themselves serve as the AES key bytes; they show the first 8 digest
    // bytes.
    return std::string(hex, 16);
}

void write_block(BinaryOutArchive& out, const std::string& key, const uint8_t* payload, size_t size) {
    if (!payload || size == 0) {
        out.i32(0);
        return;
    }
    if (size > kMaxBlockPayload) throw archive_exception("protected block too large");
    // Adds 4 for the length word and rounds up to 16: 12 payload bytes give 16, 13 give 32. The
    // largest allowed payload gives exactly 512000.
    size_t padded = (size + 4 + 15) / 16 * 16;
    std::vector<uint8_t> plain(padded, 0), cipher(padded, 0);
    uint32_t length = static_cast<uint32_t>(size);
    std::memcpy(plain.data(), &length, 4);
    std::memcpy(plain.data() + 4, payload, size);
    if (!aes(true, key, plain.data(), padded, cipher.data())) throw archive_exception("cipher failure");
    out.i32(static_cast<int32_t>(padded));
    out.bytes(cipher.data(), padded);
}

bool read_block(BinaryInArchive& in, const std::string& key, std::vector<uint8_t>& payload) {
    int32_t count = in.i32();
    if (count <= 0) return false;
    auto n = static_cast<size_t>(count);
    // A positive multiple of 16 is at least 16, so reading the length word and computing n - 4
    // below stay in range.
    if (n > kBlockWorkArea || n % 16 != 0) throw archive_exception("bad protected block size");
    std::vector<uint8_t> cipher(n), plain(n);
    in.bytes(cipher.data(), n);
    if (!aes(false, key, cipher.data(), n, plain.data())) throw archive_exception("cipher failure");
    uint32_t length;
    std::memcpy(&length, plain.data(), 4);
    // The cipher has no padding to verify; a wrong key is usually noticed here, by a senseless
    // length.
    if (length > n - 4) throw archive_exception("bad protected block length");
    payload.assign(plain.begin() + 4, plain.begin() + 4 + length);
    return true;
}

std::vector<uint8_t> text_payload(const std::wstring& text) {
    std::vector<uint8_t> out;
    appendUnits(out, text);
    return out;
}

std::wstring payload_text(const std::vector<uint8_t>& payload) {
    std::u16string units;
    // An odd last byte is ignored.
    for (size_t i = 0; i + 1 < payload.size(); i += 2) {
        char16_t u = static_cast<char16_t>(payload[i] | (payload[i + 1] << 8));
        if (u == 0) break;
        units.push_back(u);
    }
    return fromUtf16(units);
}

CEncryptXOR& CEncryptXOR::instance() {
    static CEncryptXOR object;
    return object;
}

void CEncryptXOR::set_key_text(const std::string& gbk) {
    m_strKey = gbk.substr(0, kPasswordHashBytes);
    m_dwKey = password_hash(m_strKey);
}

std::vector<uint8_t> CEncryptXOR::decrypt(const uint8_t* data, size_t size) const {
    std::vector<uint8_t> out(size);
    // XOR is its own inverse, so the same call also scrambles. With the word 0x11223344, bytes 0
    // to 3 meet 0x44, 0x33, 0x22 and 0x11, and byte 4 meets 0x44 again.
    for (size_t i = 0; i < size; ++i) out[i] = data[i] ^ static_cast<uint8_t>(m_dwKey >> (8 * (i % 4)));
    return out;
}

}  // namespace quantcore

// ---- record members ----

bool CFormula::is_need_password() const {
    // A stored hash of 0 stands for no password.
    return m_dwKey != 0;
}

bool CFormula::verify_password(const std::wstring& password) const {
    return quantcore::password_hash(quantcore::wstring2string(password)) == m_dwKey;
}

bool CFormula::is_full_crypt() const {
    // The flag alone is not enough: a record without stored code gives false, and stored code
    // without source counts even when the flag is clear.
    return m_nCodeSize > 0 && ((m_dwFlags & 0x8) != 0 || m_strSource.empty());
}

void CFormula::set_full_crypt() {
    m_dwFlags |= 0x8;
}

std::string CFormula::generator_key() const {
    return quantcore::block_key(*this);
}
