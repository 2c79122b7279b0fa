#pragma once
// Reader of the older formula file layout: the archive of the earlier class
// library (little-endian raw items; strings with a length prefix that may
// carry a Unicode marker). Only reading is supported: records read from it
// are written back in the current layout.
//
// A short read throws archive_exception.

#include <cstddef>
#include <cstdint>
#include <string>

#include "quantcore/store/archive_io.h"

namespace quantcore {

class OldArchive {
public:
    OldArchive(const uint8_t* data, size_t size) : m_in(data, size, false) {}

    uint8_t u8() { return m_in.u8(); }
    uint16_t u16() { return m_in.u16(); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32() { return m_in.u32(); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() { return m_in.f32(); }
    void bytes(void* out, size_t size) { m_in.bytes(out, size); }
    // A string: wide when stored with the Unicode marker, else GBK converted.
    std::wstring string();
    size_t remaining() const { return m_in.remaining(); }

private:
    uint64_t stringLength(bool& wide);
    BinaryInArchive m_in;
};

}  // namespace quantcore
