#pragma once
// The 92-byte character-format record that travels Base64-coded beside the
// markup of every chat message: the Windows CHARFORMATW layout, little-endian.
//
//   offset size field
//        0    4 cbSize (92)
//        4    4 dwMask
//        8    4 dwEffects
//       12    4 yHeight (twips)
//       16    4 yOffset
//       20    4 crTextColor (0x00BBGGRR)
//       24    1 bCharSet
//       25    1 bPitchAndFamily
//       26   64 szFaceName (32 UTF-16 units, NUL-padded)
//       90    2 padding (zero)

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ui {

constexpr std::size_t kCharFormatBytes = 92;

// Mask and effect bits in use.
enum : std::uint32_t {
    CFM_BOLD = 0x00000001,
    CFM_ITALIC = 0x00000002,
    CFM_UNDERLINE = 0x00000004,
    CFM_STRIKEOUT = 0x00000008,
    CFM_PROTECTED = 0x00000010,
    CFM_LINK = 0x00000020,
    CFM_SIZE = 0x80000000,
    CFM_COLOR = 0x40000000,
    CFM_FACE = 0x20000000,
    CFM_OFFSET = 0x10000000,
    CFM_CHARSET = 0x08000000,
    CFE_BOLD = 0x0001,
    CFE_ITALIC = 0x0002,
    CFE_UNDERLINE = 0x0004,
    CFE_STRIKEOUT = 0x0008,
    CFE_PROTECTED = 0x0010,
    CFE_LINK = 0x0020,
    CFE_AUTOCOLOR = 0x40000000,
};

constexpr std::uint8_t GB2312_CHARSET = 134;

struct CharFormat {
    std::uint32_t mask = 0;
    std::uint32_t effects = 0;
    std::int32_t height = 0;  // twips: points x 20
    std::int32_t offset = 0;
    std::uint32_t textColor = 0;
    std::uint8_t charSet = 0;
    std::uint8_t pitchAndFamily = 0;
    std::wstring faceName;  // at most 31 characters are kept

    bool operator==(const CharFormat&) const = default;
};

using CharFormatBytes = std::array<std::uint8_t, kCharFormatBytes>;

// The format shown when a message carries none: "宋体", 12 points, black,
// no effects.
CharFormat DefaultCharFormat();

CharFormatBytes PackCharFormat(const CharFormat& format);
// Nullopt when `bytes` is shorter than the record; bytes beyond it are
// ignored, and so is its size field, which peers fill in differently.
std::optional<CharFormat> UnpackCharFormat(std::span<const std::uint8_t> bytes);
// The same, giving the default format for a record that does not decode.
CharFormat UnpackCharFormatOrDefault(std::span<const std::uint8_t> bytes);

}  // namespace ui
