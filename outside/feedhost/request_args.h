#pragma once
// Reading the arguments of a client's request, the mirror of the client's
// request encoders. Every read is bounded by the bytes received: a request
// that ends before its arguments do leaves the reader failed (ok() false)
// and the caller answers it with the default result instead of calling the
// data service with made-up values.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "feedgate/api/byte_io.h"
#include "feedgate/api/feedgate_records.h"

namespace feedhost {

class ArgReader {
public:
    // `payload` is the message after its 8-byte header.
    ArgReader(const std::uint8_t* payload, std::size_t size) : in_(payload, size) {}

    bool ok() const { return in_.ok(); }
    // Marks the request unusable (a count the bytes cannot hold, and so on).
    void fail() { in_.fail(); }

    std::uint8_t u8() { return in_.u8(); }
    bool boolean() { return in_.u8() != 0; }
    std::uint16_t u16() { return in_.u16(); }
    std::uint32_t u32() { return in_.u32(); }
    std::int32_t i32() { return in_.i32(); }
    std::uint64_t u64() { return in_.u64(); }
    std::int64_t i64() { return in_.i64(); }
    template <typename E>
    E enumeration() {
        return static_cast<E>(in_.u32());
    }

    // A flagged text as wide text; none when the flag is 0, which stands for
    // a null text pointer on the client's side.
    std::optional<std::wstring> wideText();
    // A flagged text as narrow (system code page) text; empty when the flag is 0.
    std::string narrowText();

    std::vector<std::uint32_t> u32List();
    std::vector<std::uint8_t> u8List();
    std::vector<eTitleID_T> titleIdList();
    std::vector<stTitleDesc> titleDescList();
    stDividedInfo_T dividedInfo();
    stUserInfo userInfo();

private:
    feedgate::ByteReader in_;
};

}  // namespace feedhost
