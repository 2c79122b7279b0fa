#pragma once
// Logical fonts by face name and pixel height. Face names of the Windows
// system ("宋体", "微软雅黑", "黑体", "SimSun", "Microsoft YaHei", ...) map to
// an installed CJK face; any face falls back to it for Chinese glyphs.

#include <string>
#include <vector>

#include "types.h"

namespace plat {

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

struct Font {
    std::wstring face = L"宋体";
    // Character height in pixels (the em height). A negative value, as in a
    // LOGFONT, means the same; 0 picks 12.
    int height = 12;
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    friend bool operator==(const Font&, const Font&) = default;
};

struct FontMetrics {
    int height = 0;   // ascent + descent
    int ascent = 0;
    int descent = 0;
    int averageCharWidth = 0;
};

// Text extent of one line in the font (GetTextExtentPoint32).
Size textExtent(const Font& font, const std::wstring& text);
FontMetrics fontMetrics(const Font& font);

// Starts reading the system's font configuration (which the first look at
// the installed fonts needs, several milliseconds of work) on a thread of
// its own, for a program that has other work to do before it makes its
// Application: the Application then uses what was read instead of reading
// it again. Once a process; later calls do nothing.
void preloadFontConfiguration();

// Loads the installed faces that `fonts` resolve to and lays `sample` out
// in each, as a window's first text would: that first text otherwise waits
// for its face's file to load (a CJK face's takes tens of milliseconds).
// For a program with time to spare before its first window; needs the
// Application.
void preloadFaces(const std::vector<Font>& fonts, const std::wstring& sample);

// The installed family that the face resolves to, for diagnostics.
std::wstring resolvedFamily(const Font& font);
// The installed font families, sorted (EnumFontFamiliesEx), for face lists.
std::vector<std::wstring> fontFamilies();

}  // namespace plat
