/*
 * Keeps one process-wide table of theme colours and fonts, filled from an INI file when a key is
 * first looked up, and answers look-ups from it. A load builds a fresh table without holding the
 * lock and swaps it in whole, so a reader sees either the old theme or the new one. Look-ups, the
 * record of logged keys and the swap share one mutex that is not recursive, so code here must
 * release it before calling another function that locks it. The remaining functions convert
 * between the two font records and draw images.
 */
#include "theme.h"

#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <set>
#include <unordered_map>

#include "qvutility.h"
#include "system/ini_file.h"
#include "ui/application.h"
#include "ui/native_theme.h"

namespace qvtheme {
namespace {

struct Table {
    std::unordered_map<std::wstring, COLORREF> colors;
    std::unordered_map<std::wstring, LOGFONTW> fonts;
    std::set<std::wstring> reported;  // unknown keys already logged
    bool loaded = false;
};

std::mutex g_mutex;
Table g_table;

// Needs three numbers from 0 to 255, with blanks allowed around the commas, and leaves `out`
// untouched on failure. "200, 10,5" gives 0x00050AC8, red in the lowest byte.
bool parseColor(const std::wstring& text, COLORREF& out) {
    int r = -1, g = -1, b = -1;
    if (std::swscanf(text.c_str(), L"%d , %d , %d", &r, &g, &b) != 3) return false;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
    out = plat::rgb(r, g, b);
    return true;
}

bool parseFont(const std::wstring& text, LOGFONTW& out) {
    const auto comma = text.find(L',');
    // The face needs at least one character and at most 31, which leaves room for the closing zero
    // in the 32-character field.
    if (comma == std::wstring::npos || comma == 0 || comma >= 32) return false;
    int height = 0, weight = plat::FW_NORMAL;
    // One number is enough: without a second one the weight stays normal. "Sans,14,700" gives
    // lfHeight -14 and lfWeight 700.
    if (std::swscanf(text.c_str() + comma + 1, L"%d , %d", &height, &weight) < 1 || height <= 0) return false;
    out = LOGFONTW{};
    out.lfHeight = -height;
    out.lfWeight = weight;
    out.lfCharSet = 134;  // GB2312_CHARSET
    std::wmemcpy(out.lfFaceName, text.c_str(), comma);
    return true;
}

LOGFONTW fallbackFont() { return toLogFont(plat::Font{}); }

plat::NativeTheme nativeThemeOf(const Table& t) {
    plat::NativeTheme n;
    auto take = [&](const wchar_t* key, plat::Color& field) {
        auto found = t.colors.find(key);
        // A key the theme lacks leaves the field at the value NativeTheme starts with.
        if (found != t.colors.end()) field = found->second;
    };
    take(L"UI-ChuangKouBeiJingSe", n.window);
    take(L"UI-KongJianBeiJingSe", n.base);
    take(L"UI-KongJianJiaoTiSe", n.alternateBase);
    take(L"UI-KongJianWenBenSe", n.text);
    take(L"UI-JinYongWenBenSe", n.disabledText);
    take(L"UI-AnNiuBeiJingSe", n.button);
    take(L"UI-AnNiuWenBenSe", n.buttonText);
    take(L"UI-XuanZhongBeiJingSe", n.highlight);
    take(L"UI-XuanZhongWenBenSe", n.highlightedText);
    take(L"UI-BianKuangSe", n.border);
    take(L"UI-QiangDiaoSe", n.accent);
    take(L"UI-TiShiBeiJingSe", n.tooltipBase);
    take(L"UI-TiShiWenBenSe", n.tooltipText);
    take(L"UI-GunDongTiaoGuiDaoSe", n.scrollTrack);
    take(L"UI-GunDongTiaoHuaKuaiSe", n.scrollThumb);
    take(L"UI-GunDongTiaoHuaKuaiYiDongSe", n.scrollThumbHover);
    return n;
}

Table readTable(const std::filesystem::path& file) {
    Table t;
    t.loaded = true;
    // A section in one read; a key given twice keeps its first value, as a
    // look-up by key finds it.
    for (const auto& [key, value] : plat::sys::getPrivateProfileSection(L"Color", file)) {
        COLORREF c = 0;
        // Only a value that parses takes the key, so a malformed entry does not block a later good
        // one with the same key.
        if (!t.colors.count(key) && parseColor(value, c)) t.colors[key] = c;
    }
    for (const auto& [key, value] : plat::sys::getPrivateProfileSection(L"Font", file)) {
        LOGFONTW f;
        if (!t.fonts.count(key) && parseFont(value, f)) t.fonts[key] = f;
    }
    return t;
}

void ensureLoaded() {
    {
        std::lock_guard lock(g_mutex);
        if (g_table.loaded) return;
    }
    // Called after the block has released g_mutex, because load locks it again for the swap.
    load(installedThemeFile());
}

// One line per unknown key, so a missing key is seen without flooding the
// log from every paint.
void reportUnknown(const wchar_t* kind, const std::wstring& key) {
    {
        std::lock_guard lock(g_mutex);
        // Colours and fonts share this set: a key missing as both is logged once, under the kind
        // asked for first.
        if (!g_table.reported.insert(key).second) return;
    }
    g_write_log(true, ".di.err", wstring2string(std::wstring(kind) + L", unknown theme key " + key) + "\r\n");
}

}  // namespace

std::filesystem::path installedThemeFile() {
    return std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "theme.ini";
}

bool load(const std::filesystem::path& file) {
    std::error_code ec;
    // With the error code a path that cannot be examined counts as missing instead of throwing.
    const bool exists = std::filesystem::is_regular_file(file, ec);
    Table t = exists ? readTable(file) : Table{};
    // Marks the table loaded even when the file is missing; otherwise each look-up would try the
    // disk and log the missing file again.
    t.loaded = true;
    if (!exists) g_write_log(true, ".di.err", "theme file missing: " + file.string() + "\r\n");
    // Must come before the table is moved from below.
    const plat::NativeTheme native = nativeThemeOf(t);
    {
        std::lock_guard lock(g_mutex);
        // The swap also empties the set of reported keys, so a key still missing after a reload is
        // logged once more.
        g_table = std::move(t);
    }
    // A load on another thread changes the table only; the native controls then keep their
    // colours.
    if (plat::Application::instance() && plat::Application::isUiThread()) plat::applyNativeTheme(native);
    return exists;
}

void unload() {
    std::lock_guard lock(g_mutex);
    g_table = Table{};
}

bool hasColor(const std::wstring& key) {
    ensureLoaded();
    std::lock_guard lock(g_mutex);
    return g_table.colors.count(key) != 0;
}

bool hasFont(const std::wstring& key) {
    ensureLoaded();
    std::lock_guard lock(g_mutex);
    return g_table.fonts.count(key) != 0;
}

plat::Font toFont(const LOGFONTW& f) {
    plat::Font font;
    // The length is bounded because a face that fills all 32 characters has no closing zero.
    font.face = std::wstring(f.lfFaceName, wcsnlen(f.lfFaceName, 32));
    if (font.face.empty()) font.face = L"宋体";
    // Either sign of lfHeight gives the same size: -14 and 14 both become 14, and 0 becomes 12.
    font.height = f.lfHeight == 0 ? 12 : std::abs(f.lfHeight);
    font.weight = f.lfWeight == 0 ? plat::FW_NORMAL : f.lfWeight;
    font.italic = f.lfItalic != 0;
    font.underline = f.lfUnderline != 0;
    font.strikeOut = f.lfStrikeOut != 0;
    return font;
}

LOGFONTW toLogFont(const plat::Font& font) {
    LOGFONTW f;
    f.lfHeight = -std::abs(font.height);
    f.lfWeight = font.weight;
    f.lfItalic = font.italic;
    f.lfUnderline = font.underline;
    f.lfStrikeOut = font.strikeOut;
    f.lfCharSet = 134;
    // At most 31 characters are copied, so the last one of the zeroed array stays the terminator.
    const std::size_t n = std::min<std::size_t>(font.face.size(), 31);
    std::wmemcpy(f.lfFaceName, font.face.c_str(), n);
    return f;
}

}  // namespace qvtheme

COLORREF IGetColor(const std::wstring& key) {
    qvtheme::ensureLoaded();
    {
        std::lock_guard lock(qvtheme::g_mutex);
        auto found = qvtheme::g_table.colors.find(key);
        // Returned by value, so a reload after the lock is released cannot change what the caller
        // holds.
        if (found != qvtheme::g_table.colors.end()) return found->second;
    }
    qvtheme::reportUnknown(L"IGetColor", key);
    return qvtheme::kFallbackColor;
}

LOGFONTW IGetFont(const std::wstring& key) {
    qvtheme::ensureLoaded();
    {
        std::lock_guard lock(qvtheme::g_mutex);
        auto found = qvtheme::g_table.fonts.find(key);
        if (found != qvtheme::g_table.fonts.end()) return found->second;
    }
    qvtheme::reportUnknown(L"IGetFont", key);
    return qvtheme::fallbackFont();
}

void GdiplusPaintHelper(plat::Canvas& graphics, const plat::Image& image, const plat::Rect& destination) {
    if (image.isNull()) return;
    graphics.drawImage(image, destination);
}

void GdiplusPaintHelper(plat::Canvas& graphics, const plat::Image& image, const plat::Rect& destination,
                        const plat::Rect& source) {
    if (image.isNull()) return;
    graphics.drawImage(image, destination, source);
}
