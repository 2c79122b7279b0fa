#pragma once
// Writes small animated GIF files for the tests.
#include <string>
#include <vector>

namespace plat::test {

// A GIF89a with a 4-colour table and one 2x2 frame per entry of `frames`
// (palette indices) with the given delays in hundredths of a second. The
// LZW stream sends a clear code before every two pixels, so the code width
// stays at 3 bits and no dictionary is needed.
inline std::string makeGif(const std::vector<std::vector<int>>& frames, const std::vector<int>& delays) {
    std::string g = "GIF89a";
    auto u16 = [&](int v) {
        g += static_cast<char>(v & 0xFF);
        g += static_cast<char>((v >> 8) & 0xFF);
    };
    u16(2);
    u16(2);
    g += static_cast<char>(0xF1);  // global table, 2 bits per entry
    g += '\0';
    g += '\0';
    const unsigned char table[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    g.append(reinterpret_cast<const char*>(table), sizeof table);
    g += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
    u16(0);
    g += '\0';
    for (std::size_t f = 0; f < frames.size(); ++f) {
        g += "\x21\xF9\x04";
        g += '\0';
        u16(delays[f]);
        g += '\0';
        g += '\0';
        g += ',';
        u16(0);
        u16(0);
        u16(2);
        u16(2);
        g += '\0';
        g += '\x02';  // LZW minimum code size
        std::vector<int> codes;
        for (std::size_t i = 0; i < frames[f].size(); ++i) {
            if (i % 2 == 0) codes.push_back(4);
            codes.push_back(frames[f][i]);
        }
        codes.push_back(5);
        std::string data;
        unsigned acc = 0;
        int bits = 0;
        for (int c : codes) {
            acc |= static_cast<unsigned>(c) << bits;
            bits += 3;
            while (bits >= 8) {
                data += static_cast<char>(acc & 0xFF);
                acc >>= 8;
                bits -= 8;
            }
        }
        if (bits > 0) data += static_cast<char>(acc & 0xFF);
        g += static_cast<char>(data.size());
        g += data;
        g += '\0';
    }
    g += ';';
    return g;
}

}  // namespace plat::test
