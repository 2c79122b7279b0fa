/*
 * Builds wire payloads in stages. packBlock passes raw bytes through cmyCompress, may deflate the
 * result, then adds the size words and trailer. Both zero-suppression variants use flagChain
 * twice, first over 4-byte words and then over the bytes of the words that survive. The XOR
 * helpers are separate steps applied to records or quotes before packing, and nothing here keeps
 * state between calls.
 */
#include "encoders.h"

#include <vector>

#include <zlib.h>

#include "packet_format.h"
#include "record_format.h"

namespace testkit::driversim {

using zerl::getU32;
using zerl::putU32;

// The magnitude fills bits 0-23, 64 - decimals fills bits 24-29 and the sign is bit 30. For
// example, 1052 with 2 decimals gives 62 << 24 | 0x41C = 0x3E00041C. Bit 31 stays clear, so no
// result equals kEmptyPackedPrice.
std::uint32_t packPrice(std::int64_t scaled, int decimals) {
    const bool negative = scaled < 0;
    std::uint64_t m = negative ? static_cast<std::uint64_t>(-scaled) : static_cast<std::uint64_t>(scaled);
    // Clamped so that a large magnitude cannot spill into the scale bits.
    if (m > 0xFFFFFF) m = 0xFFFFFF;
    std::uint32_t p = static_cast<std::uint32_t>(m);
    if (decimals > 0 && decimals <= 9) p |= static_cast<std::uint32_t>(64 - decimals) << 24;
    if (negative) p |= 0x40000000u;
    return p;
}

std::int64_t driverTime(int year, int month, int day, int hour, int minute, int second) {
    // a is 1 for January and February, which moves them to the end of the previous year, so a leap
    // day comes last in the counted year.
    const std::int64_t a = (14 - month) / 12;
    const std::int64_t y = year + 4800 - a;
    const std::int64_t m = month + 12 * a - 3;
    const std::int64_t jdn = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    return (jdn * 86400 + hour * 3600 + minute * 60 + second) * 1000000LL;
}

namespace {

// Flags of units (size `unit`) in groups of seven; `highFirst`: bit 6 is the
// first unit (NS_COMPRESS), else bit 0 (CMyCompress). Returns the flag chain
// and appends the non-zero units to `literals`.
std::string flagChain(const std::string& raw, std::size_t unit, bool highFirst, std::string& literals) {
    const std::size_t units = (raw.size() + unit - 1) / unit;
    std::string flags;
    for (std::size_t g = 0; g * 7 < units; ++g) {
        unsigned flag = 0;
        for (std::size_t j = 0; j < 7 && g * 7 + j < units; ++j) {
            std::string u = raw.substr((g * 7 + j) * unit, unit);
            // A short last unit is padded, so literals hold whole units only.
            u.resize(unit, '\0');
            if (u.find_first_not_of('\0') == std::string::npos) continue;
            flag |= 1u << (highFirst ? 6 - j : j);
            literals += u;
        }
        // Bit 7 announces another group: 9 units give two flag bytes, and only the first has it
        // set.
        if ((g + 1) * 7 < units) flag |= 0x80;
        flags.push_back(static_cast<char>(flag));
    }
    return flags;
}

}  // namespace

// Bytes 00 05 00 become flag 02 followed by the literal 05.
std::string cmyCompressBytes(const std::string& raw) {
    std::string literals;
    std::string out = flagChain(raw, 1, false, literals);
    return out + literals;
}

std::string cmyCompress(const std::string& raw) {
    std::string literalWords;
    std::string out(4, '\0');
    // The length is the size before padding, so the padding can be cut off again.
    putU32(out.data(), static_cast<std::uint32_t>(raw.size()));
    out += flagChain(raw, 4, false, literalWords);
    // All-zero input ends after its word flags.
    if (!literalWords.empty()) out += cmyCompressBytes(literalWords);
    return out;
}

std::string nsCompress(const std::string& raw) {
    std::string literalWords;
    std::string out = flagChain(raw, 4, true, literalWords);
    if (!literalWords.empty()) {
        std::string literalBytes;
        out += flagChain(literalWords, 1, true, literalBytes);
        out += literalBytes;
    }
    return out;
}

std::string packBlock(const std::string& raw, bool deflate) {
    const std::string suppressed = cmyCompress(raw);
    std::string payload = suppressed;
    if (deflate) {
        uLongf size = compressBound(suppressed.size());
        std::vector<Bytef> buffer(size);
        compress2(buffer.data(), &size, reinterpret_cast<const Bytef*>(suppressed.data()), suppressed.size(), 6);
        payload.assign(reinterpret_cast<const char*>(buffer.data()), size);
        // Equal sizes mean "stored" to the reader; such a rare stream is sent stored.
        if (payload.size() == suppressed.size()) payload = suppressed;
    }
    std::string block(8, '\0');
    putU32(block.data(), static_cast<std::uint32_t>(payload.size()));
    // This is the size before deflating, not the raw size, which cmyCompress has already put
    // inside the payload.
    putU32(block.data() + 4, static_cast<std::uint32_t>(suppressed.size()));
    block += payload;
    block.push_back('\0');
    return block;
}

std::string xorChainRecords(const std::string& records, std::size_t recordSize) {
    std::string out = records;
    const std::size_t count = records.size() / recordSize;
    // XORs against the untouched input, not `out`, so each record is combined with its raw
    // predecessor: 5, 7, 7 becomes 5, 2, 0.
    for (std::size_t i = 1; i < count; ++i)
        for (std::size_t k = 0; k < recordSize; ++k) out[i * recordSize + k] ^= records[(i - 1) * recordSize + k];
    return out;
}

void chainQuote(unsigned char* q, int levels) {
    using namespace zerl::rec;
    auto slot = [&](int i) { return q + kQuoteSlots + kSlotSize * i; };
    const std::uint32_t p0 = getU32(q + kQuotePrice0);
    for (int i = 1; i <= 3; ++i) putU32(q + kQuotePrice0 + 4 * i, getU32(q + kQuotePrice0 + 4 * i) ^ p0);
    const int sells = std::min<int>(q[kQuoteSellCount], levels);
    // Runs from the deepest slot down, so slot i - 1 is still plain when it is used.
    for (int i = sells - 1; i >= 1; --i) putU32(slot(i), getU32(slot(i)) ^ getU32(slot(i - 1)));
    const int buys = std::min<int>(q[kQuoteBuyCount], levels);
    // Buys chain the other way: each price is XORed with the next deeper one, still plain at that
    // point, and the deepest stays plain.
    for (int k = 0; k <= buys - 2; ++k) putU32(slot(levels + k), getU32(slot(levels + k)) ^ getU32(slot(levels + k + 1)));
}

std::string xorBytes(const std::string& a, const std::string& b) {
    std::string out = a;
    for (std::size_t i = 0; i < out.size() && i < b.size(); ++i) out[i] ^= b[i];
    return out;
}

}  // namespace testkit::driversim
