/*
 * Converts a character format to and from its 92-byte record, byte by byte at fixed offsets, so
 * neither struct padding nor the host's byte order matters. Packing and unpacking share those
 * offsets and the two 32-bit helpers, and the face name passes through a 32-unit buffer both ways.
 * A short record gives nullopt, which the last function turns into the default format.
 */
#include "core/char_format.h"

#include "text/text.h"

namespace ui {
namespace {

constexpr std::size_t kFaceUnits = 32;

// The offsets of the layout; the asserts tie them to the stated size.
constexpr std::size_t kOffSize = 0, kOffMask = 4, kOffEffects = 8, kOffHeight = 12, kOffOffset = 16,
                      kOffColor = 20, kOffCharSet = 24, kOffPitch = 25, kOffFace = 26,
                      kOffPadding = kOffFace + kFaceUnits * 2;
// The face starts at 26 and takes 32 * 2 = 64 bytes, so the padding has to begin at 90.
static_assert(kOffPadding == 90);
static_assert(kOffPadding + 2 == kCharFormatBytes, "CHARFORMATW is 92 bytes with its padding");

// Lowest byte first on any host: 92 is stored as 5C 00 00 00. The caller keeps `at` + 3 inside the
// record.
void put32(CharFormatBytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint32_t v = 0;
    // Widening before the shift keeps a top byte of 0x80 or more out of a signed int's sign bit.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    return v;
}

}  // namespace

CharFormat DefaultCharFormat() {
    CharFormat f;
    // Bold, italic and underline are in the mask while the effects stay 0, which states them as
    // off rather than unspecified.
    f.mask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_FACE | CFM_SIZE | CFM_CHARSET;
    f.height = 12 * 20;
    f.charSet = GB2312_CHARSET;
    f.faceName = L"宋体";
    return f;
}

CharFormatBytes PackCharFormat(const CharFormat& format) {
    CharFormatBytes b{};
    put32(b, kOffSize, kCharFormatBytes);
    put32(b, kOffMask, format.mask);
    put32(b, kOffEffects, format.effects);
    put32(b, kOffHeight, static_cast<std::uint32_t>(format.height));
    put32(b, kOffOffset, static_cast<std::uint32_t>(format.offset));
    put32(b, kOffColor, format.textColor);
    b[kOffCharSet] = format.charSet;
    b[kOffPitch] = format.pitchAndFamily;
    char16_t face[kFaceUnits];
    plat::text::writeField(face, format.faceName);
    for (std::size_t i = 0; i < kFaceUnits; ++i) {
        b[kOffFace + 2 * i] = static_cast<std::uint8_t>(face[i]);
        b[kOffFace + 2 * i + 1] = static_cast<std::uint8_t>(face[i] >> 8);
    }
    return b;
}

std::optional<CharFormat> UnpackCharFormat(std::span<const std::uint8_t> bytes) {
    // Every offset read below lies under 92, so this one check covers them all.
    if (bytes.size() < kCharFormatBytes) return std::nullopt;
    CharFormat f;
    f.mask = get32(bytes, kOffMask);
    f.effects = get32(bytes, kOffEffects);
    f.height = static_cast<std::int32_t>(get32(bytes, kOffHeight));
    f.offset = static_cast<std::int32_t>(get32(bytes, kOffOffset));
    f.textColor = get32(bytes, kOffColor);
    f.charSet = bytes[kOffCharSet];
    f.pitchAndFamily = bytes[kOffPitch];
    char16_t face[kFaceUnits];
    for (std::size_t i = 0; i < kFaceUnits; ++i)
        face[i] = static_cast<char16_t>(bytes[kOffFace + 2 * i] | (bytes[kOffFace + 2 * i + 1] << 8));
    f.faceName = plat::text::readField(face);
    return f;
}

CharFormat UnpackCharFormatOrDefault(std::span<const std::uint8_t> bytes) {
    return UnpackCharFormat(bytes).value_or(DefaultCharFormat());
}

}  // namespace ui
