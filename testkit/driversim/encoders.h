#pragma once
// The encoders of the driver's payload formats, for the test server and the
// tests: packed prices, time stamps, the two zero-suppression variants, the
// block container, and the XOR chains of records and quote parts.

#include <cstdint>
#include <string>

namespace testkit::driversim {

// A packed price of scaled / 10^decimals (decimals 0..9). 0x80000000 = empty.
std::uint32_t packPrice(std::int64_t scaled, int decimals);
inline constexpr std::uint32_t kEmptyPackedPrice = 0x80000000u;

// A driver time stamp (Julian-day microseconds) of a civil local time.
std::int64_t driverTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// Word-level CMyCompress with its u32 length (raw padded with zeros to whole
// words before suppression). `raw` must not be empty.
std::string cmyCompress(const std::string& raw);
// Byte-level CMyCompress of all of `raw`.
std::string cmyCompressBytes(const std::string& raw);
// Word-level NS_COMPRESS (no length; the decoder's output is padded to
// 28-byte groups).
std::string nsCompress(const std::string& raw);

// A block: CMyCompress of `raw`, stored or deflated, with its two size words
// and one trailer byte.
std::string packBlock(const std::string& raw, bool deflate);

// XOR chain encoding of fixed-size records (record i := raw i ^ raw i-1).
std::string xorChainRecords(const std::string& records, std::size_t recordSize);
// Prices of a restored quote part turned into the chained form of a full
// image (`levels` slots a side).
void chainQuote(unsigned char* quote, int levels);
// Byte-wise XOR of two strings of the same length.
std::string xorBytes(const std::string& a, const std::string& b);

}  // namespace testkit::driversim
