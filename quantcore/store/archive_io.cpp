/*
 * Writes and reads a binary archive of untagged values, with an optional header, and adds helpers
 * for whole files. The writer appends to m_bytes; the reader moves m_pos through a buffer it does
 * not own and throws archive_exception when the data runs short. Because values carry no type or
 * name, they must be read in exactly the order in which they were written.
 */
#include "quantcore/store/archive_io.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "system/atomic_file.h"

namespace quantcore {

std::u16string toUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        auto cp = static_cast<uint32_t>(c);
        if (cp > 0xFFFF && cp <= 0x10FFFF) {
            // Splits a code point above U+FFFF into a surrogate pair: 0x1F600 leaves 0xF600, whose
            // upper bits give 0xD83D and whose low ten bits give 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp & 0xFFFF));
        }
    }
    return out;
}

std::wstring fromUtf16(std::u16string_view units) {
    std::wstring out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t u = units[i];
        // Joins only a high surrogate directly followed by a low one. A lone surrogate is kept as
        // it is, so it survives being written again.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

// ---- writer ----

BinaryOutArchive::BinaryOutArchive(bool header) {
    // Without a header the archive is bare payload, and the reader must be constructed with the
    // same choice.
    if (!header) return;
    u32(static_cast<uint32_t>(kArchiveSignature.size()));
    bytes(kArchiveSignature.data(), kArchiveSignature.size());
    u16(kArchiveLibraryVersion);
    const uint8_t sizes[4] = {4, 4, 4, 8};  // int, long, float, double of the writing platform
    bytes(sizes, 4);
    i32(1);  // byte-order check
}

void BinaryOutArchive::raw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}

void BinaryOutArchive::wstr(std::wstring_view text) {
    // The stored count is in UTF-16 units, not characters: a character above U+FFFF counts as two.
    std::u16string units = toUtf16(text);
    u32(static_cast<uint32_t>(units.size()));
    for (char16_t u : units) u16(static_cast<uint16_t>(u));
}

// ---- reader ----

BinaryInArchive::BinaryInArchive(const uint8_t* data, size_t size, bool header) : m_data(data), m_size(size) {
    if (!header) return;
    // Reports very short input as a bad signature; otherwise u32() would throw the general stream
    // error.
    if (m_size < 4) throw archive_exception("invalid signature");
    uint32_t length = u32();
    // The length is compared before the bytes, so memcmp() never runs past the end of the input.
    if (length != kArchiveSignature.size() || remaining() < length ||
        std::memcmp(m_data + m_pos, kArchiveSignature.data(), length) != 0)
        throw archive_exception("invalid signature");
    m_pos += length;
    u16();  // library version of the writer
    uint8_t sizes[4];
    bytes(sizes, 4);
    // The size of long, sizes[1], is not compared, so archives from platforms with a different
    // long are accepted.
    if (sizes[0] != 4 || sizes[2] != 4 || sizes[3] != 8)
        throw archive_exception("incompatible native format");
    // Written with the opposite byte order, 1 would read as 0x01000000 and be refused.
    if (i32() != 1) throw archive_exception("incompatible native format");
}

void BinaryInArchive::need(size_t size) const {
    // Written as a subtraction because m_pos + size could overflow. It relies on m_pos never
    // exceeding m_size, which holds because the reads check before they advance.
    if (size > m_size - m_pos) throw archive_exception("input stream error");
}

uint8_t BinaryInArchive::u8() {
    need(1);
    return m_data[m_pos++];
}

uint16_t BinaryInArchive::u16() {
    uint16_t v;
    bytes(&v, 2);
    return v;
}

uint32_t BinaryInArchive::u32() {
    uint32_t v;
    bytes(&v, 4);
    return v;
}

int64_t BinaryInArchive::i64() {
    int64_t v;
    bytes(&v, 8);
    return v;
}

float BinaryInArchive::f32() {
    float v;
    bytes(&v, 4);
    return v;
}

void BinaryInArchive::bytes(void* out, size_t size) {
    need(size);
    // A read of zero bytes skips memcpy(), whose pointers must be valid even when the size is 0.
    if (size) std::memcpy(out, m_data + m_pos, size);
    m_pos += size;
}

std::wstring BinaryInArchive::wstr(size_t maxUnits) {
    uint32_t count = u32();
    // Both the limit and the remaining data are checked before the buffer is allocated, so a
    // corrupt count cannot demand gigabytes.
    if (count > maxUnits) throw archive_exception("string too long");
    need(static_cast<size_t>(count) * 2);
    std::u16string units(count, u'\0');
    for (uint32_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(u16());
    return fromUtf16(units);
}

// ---- files ----

bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // tellg() returns -1 on failure, which must not reach the conversion to size_t.
    if (size < 0) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<size_t>(size));
    // An empty file is a success with an empty result. When a read fails, out has already been
    // resized, so callers should ignore it on false.
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) return false;
    return true;
}

bool writeFileAtomically(const std::string& path, const void* data, size_t size) {
    return plat::sys::writeFileAtomically(path, std::string_view(static_cast<const char*>(data), size));
}

}  // namespace quantcore
