#pragma once
// Byte-exact binary archives of the formula files. The current layout is the
// binary archive of a well-known serialization library (header: signature
// length, "serialization::archive", library version 9, the sizes of int,
// long, float and double, a byte-order word); every item inside is raw
// little-endian bytes. We write and read it ourselves so that the bytes match
// the files of earlier versions on every platform.
//
// Readers check every length against the bytes present and throw
// archive_exception on a short read; callers catch it where the file layout
// says reading ends.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quantcore {

class archive_exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kArchiveSignature = "serialization::archive";
inline constexpr uint16_t kArchiveLibraryVersion = 9;

// Wide text as UTF-16 code units and back (characters above U+FFFF as
// surrogate pairs; unpaired surrogates pass through unchanged).
std::u16string toUtf16(std::wstring_view text);
std::wstring fromUtf16(std::u16string_view units);

class BinaryOutArchive {
public:
    // Starts the buffer with the archive header unless told not to.
    explicit BinaryOutArchive(bool header = true);

    void u8(uint8_t v) { m_bytes.push_back(v); }
    void u16(uint16_t v) { raw(&v, 2); }
    void i16(int16_t v) { raw(&v, 2); }
    void u32(uint32_t v) { raw(&v, 4); }
    void i32(int32_t v) { raw(&v, 4); }
    void i64(int64_t v) { raw(&v, 8); }
    void f32(float v) { raw(&v, 4); }
    void bytes(const void* data, size_t size) { raw(data, size); }
    // uint32 count of UTF-16 code units, then the units.
    void wstr(std::wstring_view text);

    const std::vector<uint8_t>& data() const { return m_bytes; }
    std::vector<uint8_t>& data() { return m_bytes; }

private:
    void raw(const void* data, size_t size);
    std::vector<uint8_t> m_bytes;
};

class BinaryInArchive {
public:
    // Reads over [data, data + size), which must outlive the archive. With
    // header, the archive header is read and checked first; a wrong signature
    // throws archive_exception("invalid signature").
    BinaryInArchive(const uint8_t* data, size_t size, bool header = true);

    uint8_t u8();
    uint16_t u16();
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    int64_t i64();
    float f32();
    void bytes(void* out, size_t size);
    // A wide string of at most maxUnits code units (more throws).
    std::wstring wstr(size_t maxUnits = 1u << 24);

    size_t remaining() const { return m_size - m_pos; }
    size_t position() const { return m_pos; }

private:
    void need(size_t size) const;
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Reads a whole file; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out);
// Writes bytes to path through a temporary file in the same folder that is
// renamed over it, so a crash never leaves half a file. False on any failure
// (the old file is then untouched).
bool writeFileAtomically(const std::string& path, const void* data, size_t size);

}  // namespace quantcore
