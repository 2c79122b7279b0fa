/*
 * Expands zero-suppressed data in two variants that differ in bit order and in how they treat
 * missing literals. The word-level functions find the end of the flag chain, expand the rest at
 * byte level to get the literals, then let expandWords merge those with runs of four zero bytes.
 * UnCompress first tries the reading with a length prefix and falls back to legacyWords.
 * Exceptions are caught and logged, and the caller gets whatever output was built so far.
 */
#include "zero_suppress.h"

#include <cstdint>
#include <cstdio>
#include <exception>


void DriverDebugText(const char* text) { std::fprintf(stderr, "%s\n", text); }

namespace {

// Index just past the flag chain that starts at `start` (the first byte with
// bit 7 clear ends it; a chain that runs to the end ends there).
std::size_t chainEnd(const std::string& in, std::size_t start) {
    std::size_t i = start;
    while (i < in.size()) {
        if (!(static_cast<unsigned char>(in[i]) & 0x80)) return i + 1;
        ++i;
    }
    return in.size();
}

// Word expansion shared by both variants. `firstBitHigh`: NS_COMPRESS order.
// `strict`: a set flag without 4 literal bytes ends the expansion
// (CMyCompress); otherwise the missing bytes read as zero.
void expandWords(const std::string& in, std::size_t chainStart, std::size_t chainStop, const std::string& literals,
                 bool firstBitHigh, bool strict, std::string& out) {
    std::size_t lit = 0;
    for (std::size_t f = chainStart; f < chainStop; ++f) {
        const unsigned flag = static_cast<unsigned char>(in[f]);
        for (int unit = 0; unit < 7; ++unit) {
            const int bit = firstBitHigh ? 6 - unit : unit;
            if (!(flag & (1u << bit))) {
                out.append(4, '\0');
                continue;
            }
            if (lit + 4 <= literals.size()) {
                out.append(literals, lit, 4);
                lit += 4;
            } else if (strict) {
                // The output stays short here, which lets the length check in UnCompress notice
                // truncated literals.
                return;
            } else {
                // Fewer than four bytes are left, so have is 0 to 3. With 7 literal bytes the
                // first set flag takes 4 and the second takes 3 plus one zero; moving lit to the
                // end makes later set flags yield zeros.
                const std::size_t have = literals.size() - std::min(lit, literals.size());
                out.append(literals, std::min(lit, literals.size()), have);
                out.append(4 - have, '\0');
                lit = literals.size();
            }
        }
        if (!(flag & 0x80)) return;
    }
}

// Reads the input with no length prefix: the flag chain starts at byte 0. chainEnd is at most the
// input size, so substr cannot throw for its position, and an empty input gives an empty result.
std::string legacyWords(const std::string& in) {
    const std::size_t stop = chainEnd(in, 0);
    std::string out;
    expandWords(in, 0, stop, CMyCompress::UnCompress2(in.substr(stop)), false, true, out);
    return out;
}

}  // namespace

namespace CMyCompress {

// Flags and literals share one buffer, with lit running ahead of the flag index. The bytes 05 41
// 42 have bits 0 and 2 set and expand to 41 00 42 00 00 00 00.
std::string UnCompress2(const std::string& in) {
    std::string out;
    try {
        const std::size_t stop = chainEnd(in, 0);
        std::size_t lit = stop;
        for (std::size_t f = 0; f < stop; ++f) {
            const unsigned flag = static_cast<unsigned char>(in[f]);
            bool missing = false;
            for (int bit = 0; bit < 7; ++bit) {
                if ((flag & (1u << bit)) && lit < in.size()) {
                    out.push_back(in[lit++]);
                } else {
                    if (flag & (1u << bit)) missing = true;
                    out.push_back('\0');
                }
            }
            // When a literal is missing, the current group of seven is still filled with zeros,
            // but later flag bytes are not expanded.
            if (!(flag & 0x80) || missing) break;
        }
    } catch (const std::exception&) {
        DriverDebugText("error CMyCompress::UnCompress2()");
    }
    return out;
}

std::string UnCompress(const std::string& in) {
    std::string out;
    try {
        if (in.size() >= 5) {
            const std::uint64_t length = static_cast<std::uint32_t>(
                static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8) |
                (static_cast<unsigned char>(in[2]) << 16) | (static_cast<std::uint32_t>(static_cast<unsigned char>(in[3])) << 24));
            const std::size_t stop = chainEnd(in, 4);
            expandWords(in, 4, stop, UnCompress2(in.substr(stop)), false, true, out);
            // One flag byte expands to 28 bytes, so a matching expansion may exceed the length by
            // the padding of its last group. A length of 30 needs two flag bytes: 56 bytes come
            // out, which lies within 30 to 58, and are cut to 30. Outside that range the prefix is
            // taken to be flag bytes instead.
            if (!out.empty() && length <= out.size() && out.size() <= length + 28) {
                out.resize(static_cast<std::size_t>(length));
                return out;
            }
        }
        out = legacyWords(in);
    } catch (const std::exception&) {
        DriverDebugText("error CMyCompress::UnCompress()");
    }
    return out;
}

}  // namespace CMyCompress

namespace NS_COMPRESS {

// Mirrors CMyCompress::UnCompress2 with bit 6 first: 05 41 42 from index 0 gives 00 00 00 00 41 00
// 42. Unlike there, running out of literals does not end the loop, so the remaining flag bytes
// still add seven zeros each.
std::string UnZeroCompress2(std::size_t start, const std::string& in) {
    std::string out;
    try {
        if (start >= in.size()) return out;
        const std::size_t stop = chainEnd(in, start);
        std::size_t lit = stop;
        for (std::size_t f = start; f < stop; ++f) {
            const unsigned flag = static_cast<unsigned char>(in[f]);
            for (int bit = 6; bit >= 0; --bit) {
                if ((flag & (1u << bit)) && lit < in.size())
                    out.push_back(in[lit++]);
                else
                    out.push_back('\0');  // clear flag, or no literal left
            }
            if (!(flag & 0x80)) break;
        }
    } catch (const std::exception&) {
        DriverDebugText("error NS_COMPRESS::UnZeroCompress2()");
    }
    return out;
}

std::string UnZeroCompress(const std::string& in) {
    std::string out;
    try {
        if (in.empty()) return out;
        const std::size_t k = chainEnd(in, 0);
        const std::string literals = in.size() > k ? UnZeroCompress2(k, in) : std::string();
        expandWords(in, 0, k, literals, true, false, out);
    } catch (const std::exception&) {
        DriverDebugText("error NS_COMPRESS::UnZeroCompress()");
    }
    return out;
}

}  // namespace NS_COMPRESS
