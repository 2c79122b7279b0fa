#pragma once
// Text between wide strings and the system's ANSI code page (GBK), as the
// formula engine needs it. The joined lists of a formula record separate their
// entries with U+FFFF, whose narrow form is the single byte 0xFF; GBK has no
// such character and never uses the byte 0xFF, so both directions special-case
// it here and convert the runs between separators through platform/text.

#include <string>
#include <string_view>

namespace quantcore {

inline constexpr wchar_t kListSeparator = 0xFFFF;
inline constexpr char kListSeparatorByte = '\xFF';

// Wide text to GBK bytes; U+FFFF becomes the byte 0xFF.
std::string wstring2string(std::wstring_view text);
// GBK bytes to wide text; a byte 0xFF becomes U+FFFF.
std::wstring string2wstring(std::string_view ansi);
// The compiler's and interpreter's name for the narrow-to-wide conversion.
inline std::wstring ansi_to_wstring(std::string_view ansi) { return string2wstring(ansi); }

}  // namespace quantcore
