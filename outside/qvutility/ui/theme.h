#pragma once
// Theme colours and fonts by key. The theme is the file "theme.ini" in the
// system data folder (sys/), loaded on first use: section [Color] holds
// "key=R,G,B", section [Font] "key=face,height[,weight]". An unknown key
// answers a fallback and writes one log line per key.
//
// Threads: any (the table is read-only once loaded; loading is locked).

#include <cstdint>
#include <filesystem>
#include <string>

#include "ui/canvas.h"

using COLORREF = std::uint32_t;  // 0x00BBGGRR

#ifndef TALVOR_LOGFONTW_DEFINED
#define TALVOR_LOGFONTW_DEFINED
// The logical-font record, laid out as on Windows.
struct LOGFONTW {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    wchar_t lfFaceName[32] = {};
};
#endif

COLORREF IGetColor(const std::wstring& key);
LOGFONTW IGetFont(const std::wstring& key);

// Draws the image stretched into the destination rectangle; with a source
// rectangle only that part of the image.
void GdiplusPaintHelper(plat::Canvas& graphics, const plat::Image& image, const plat::Rect& destination);
void GdiplusPaintHelper(plat::Canvas& graphics, const plat::Image& image, const plat::Rect& destination,
                        const plat::Rect& source);

namespace qvtheme {

inline constexpr COLORREF kFallbackColor = 0x00808080;

// Loads the theme from `file` now, replacing what was loaded, and hands its
// control colours to the native controls when an application exists. False
// when the file is missing (the table is then empty).
bool load(const std::filesystem::path& file);
// Forgets what was loaded, as if nothing had been: the next use loads the
// installation's file again. The native controls keep what they were given.
void unload();
// The theme file of the installation: sys/theme.ini.
std::filesystem::path installedThemeFile();
// Whether the loaded theme holds the key.
bool hasColor(const std::wstring& key);
bool hasFont(const std::wstring& key);

plat::Font toFont(const LOGFONTW& font);
LOGFONTW toLogFont(const plat::Font& font);
inline plat::Font font(const std::wstring& key) { return toFont(IGetFont(key)); }

}  // namespace qvtheme
