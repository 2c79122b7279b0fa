#pragma once
// Little-endian byte writer and bounds-checked reader for the records that
// cross the pipe and the wire. The reader never reads past its buffer: a
// read that does not fit fails, leaves its output zero and makes every later
// read fail too, so a decoder can read a whole record and check ok() once.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace feedgate {

class ByteWriter {
 public:
  ByteWriter() = default;

  void u8(uint8_t v) { buffer_.push_back(v); }
  void u16(uint16_t v) { put(v); }
  void u32(uint32_t v) { put(v); }
  void u64(uint64_t v) { put(v); }
  void i32(int32_t v) { put(static_cast<uint32_t>(v)); }
  void i64(int64_t v) { put(static_cast<uint64_t>(v)); }
  void f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put(bits);
  }
  void bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), p, p + size);
  }
  void zeros(size_t size) { buffer_.insert(buffer_.end(), size, 0); }
  // UTF-16 units, each little-endian.
  void units(const char16_t* text, size_t count) {
    for (size_t i = 0; i < count; ++i) u16(static_cast<uint16_t>(text[i]));
  }
  template <size_t N>
  void units(const char16_t (&text)[N]) { units(text, N); }
  template <size_t N>
  void chars(const char (&text)[N]) { bytes(text, N); }

  // Overwrites 4 bytes at a position already written (a length or count
  // known only at the end).
  void patchU32(size_t position, uint32_t v) {
    for (int i = 0; i < 4; ++i) buffer_[position + i] = static_cast<uint8_t>(v >> (8 * i));
  }

  size_t size() const { return buffer_.size(); }
  const std::vector<uint8_t>& data() const { return buffer_; }
  std::vector<uint8_t> take() { return std::move(buffer_); }

 private:
  template <typename U>
  void put(U v) {
    static_assert(std::is_unsigned_v<U>);
    for (size_t i = 0; i < sizeof(U); ++i) buffer_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }

  std::vector<uint8_t> buffer_;
};

class ByteReader {
 public:
  ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  explicit ByteReader(const std::vector<uint8_t>& data) : ByteReader(data.data(), data.size()) {}

  bool ok() const { return ok_; }
  size_t remaining() const { return ok_ ? size_ - position_ : 0; }
  size_t position() const { return position_; }
  const uint8_t* current() const { return data_ + position_; }

  // Marks the reader failed; used by decoders for inconsistent contents.
  void fail() { ok_ = false; }

  // True when n more bytes are present; otherwise fails the reader.
  bool need(size_t n) {
    if (!ok_ || n > size_ - position_) ok_ = false;
    return ok_;
  }

  uint8_t u8() { return get<uint8_t>(); }
  uint16_t u16() { return get<uint16_t>(); }
  uint32_t u32() { return get<uint32_t>(); }
  uint64_t u64() { return get<uint64_t>(); }
  int32_t i32() { return static_cast<int32_t>(get<uint32_t>()); }
  int64_t i64() { return static_cast<int64_t>(get<uint64_t>()); }
  double f64() {
    const uint64_t bits = get<uint64_t>();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  bool bytes(void* out, size_t size) {
    if (!need(size)) {
      std::memset(out, 0, size);
      return false;
    }
    std::memcpy(out, data_ + position_, size);
    position_ += size;
    return true;
  }
  bool skip(size_t size) {
    if (!need(size)) return false;
    position_ += size;
    return true;
  }
  bool units(char16_t* out, size_t count) {
    if (count > SIZE_MAX / 2 || !need(count * 2)) {
      for (size_t i = 0; i < count; ++i) out[i] = 0;
      return false;
    }
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<char16_t>(get<uint16_t>());
    return true;
  }
  template <size_t N>
  bool units(char16_t (&out)[N]) { return units(out, N); }
  template <size_t N>
  bool chars(char (&out)[N]) { return bytes(out, N); }

 private:
  template <typename U>
  U get() {
    if (!need(sizeof(U))) return 0;
    U v = 0;
    for (size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(static_cast<U>(data_[position_ + i]) << (8 * i));
    position_ += sizeof(U);
    return v;
  }

  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  bool ok_ = true;
};

}  // namespace feedgate
