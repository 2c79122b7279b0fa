/*
 * Encodes glyph cells as byte streams and appends them to one buffer, each behind a 4-byte link to
 * the previous variant of its character. create must come first, since a store without capacity
 * refuses every glyph. addGlyph then extends a character's chain, and stream walks it back from
 * the newest variant.
 */
#include "captcha/font_file.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace libCapt {
namespace {

constexpr char kEndOfRow = static_cast<char>(0x80);
constexpr char kEndOfGlyph = static_cast<char>(0x81);
constexpr int kLongestSkip = 126;  // -127 is the end marker
constexpr std::size_t kLinkSize = 4;

}  // namespace

void FontFile::create(std::size_t capacity) {
    entries_.clear();
    glyphs_ = 0;
    capacity_ = capacity >= 1 && capacity <= 65534 ? capacity : 0;
    buffer_.assign(1024, 0);
    std::memcpy(buffer_.data(), kTag, 4);
    // Glyphs start after the tag, so position 0 is never a glyph and a link of 0 can mean the end
    // of the chain.
    write_ = 4;
}

bool FontFile::addGlyph(std::uint16_t code, const std::vector<std::uint8_t>& pixels, int cell) {
    if (cell <= 0 || pixels.size() < static_cast<std::size_t>(cell) * static_cast<std::size_t>(cell)) return false;
    std::string stream;
    for (int row = 0; row < cell; ++row) {
        int pending = 0;
        for (int column = 0; column < cell; ++column) {
            const std::uint8_t v = pixels[static_cast<std::size_t>(row * cell + column)];
            if (v == 0) {
                ++pending;
                continue;
            }
            // A run of 200 transparent pixels becomes two bytes, -126 and -74.
            for (; pending > 0; pending -= kLongestSkip)
                stream.push_back(static_cast<char>(-std::min(pending, kLongestSkip)));
            pending = 0;
            // 255 gives 0, 200 gives 3 and 1 gives 15.
            stream.push_back(static_cast<char>((255 - v) >> 4));
        }
        stream.push_back(kEndOfRow);
    }
    while (!stream.empty() && stream.back() == kEndOfRow) stream.pop_back();
    stream.push_back(kEndOfGlyph);
    // Checked before any entry is touched, so a refused glyph leaves the store unchanged.
    if (stream.size() > kMaxStream) return false;

    Entry* entry = nullptr;
    for (Entry& e : entries_)
        if (e.code == code) entry = &e;
    if (!entry) {
        if (entries_.size() >= capacity_) return false;
        entries_.push_back({code, 0, 0});
        entry = &entries_.back();
    }
    const std::size_t need = write_ + kLinkSize + stream.size();
    std::size_t size = buffer_.size();
    while (size < need) size *= 2;
    buffer_.resize(size, 0);

    const std::uint32_t link = entry->variants > 0 ? entry->newest : 0;
    std::memcpy(buffer_.data() + write_, &link, kLinkSize);
    std::memcpy(buffer_.data() + write_ + kLinkSize, stream.data(), stream.size());
    entry->newest = static_cast<std::uint32_t>(write_);
    ++entry->variants;
    ++glyphs_;
    write_ = need;
    return true;
}

// entry must be below entries(); a back beyond the oldest variant yields the oldest. The view
// points into the buffer, so a later addGlyph or create can invalidate it.
std::string_view FontFile::stream(std::size_t entry, std::size_t back) const {
    std::uint32_t position = entries_[entry].newest;
    for (std::size_t i = 0; i < back && position != 0; ++i) {
        std::uint32_t link = 0;
        std::memcpy(&link, buffer_.data() + position, kLinkSize);
        if (link == 0) break;
        position = link;
    }
    const char* begin = buffer_.data() + position + kLinkSize;
    // No skip or ink byte equals the end marker, so the first match is this glyph's end.
    const char* end = static_cast<const char*>(std::memchr(begin, kEndOfGlyph, buffer_.size() - position - kLinkSize));
    return {begin, static_cast<std::size_t>(end - begin) + 1};
}

}  // namespace libCapt
