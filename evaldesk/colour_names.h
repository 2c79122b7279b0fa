#pragma once
// The colour tables of the colour picker: each entry a colour (0x00BBGGRR)
// and its Chinese name as zero-terminated GBK text. The 20-colour table is
// followed by 20 spare entries, all zero.

#include <cstdint>
#include <string>

struct stColorName {
    uint32_t color;
    char name[12];
};
static_assert(sizeof(stColorName) == 16);

namespace evaldesk {

inline constexpr int kColorTable40Size = 40;
inline constexpr int kColorTable20Size = 20;
inline constexpr int kColorTable20Slots = 40;

// Built on first use (UI thread).
const stColorName* colorTable40();
const stColorName* colorTable20();  // kColorTable20Slots entries

// The entry's name as wide text.
std::wstring colorName(const stColorName& entry);

}  // namespace evaldesk
