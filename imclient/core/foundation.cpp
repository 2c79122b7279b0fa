/*
 * Small helpers for files, folders, identifiers and strings, independent of each other apart from
 * the user data folder falling back on the temp folder. The file system calls take an error code,
 * and failures come back as false or an empty result.
 */
#include "core/foundation.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <glib.h>

#include "text/text.h"

namespace fs = std::filesystem;

bool CreateDirectoryTree(const fs::path& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The answer comes from the folder itself: one that already exists counts as success, a plain
    // file in its place does not.
    return fs::is_directory(folder, ec);
}

bool GetPathFileSize(const fs::path& path, std::uint64_t& size) {
    size = 0;
    // Opening at the end makes the first position the size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const auto end = in.tellg();
    if (end < 0) return false;
    size = static_cast<std::uint64_t>(end);
    return true;
}

std::wstring GetFileExtension(std::wstring_view path) {
    const auto slash = path.find_last_of(L"/\\");
    const auto dot = path.rfind(L'.');
    // A dot before the last separator belongs to a folder: "/a.b/c" gives nothing, "x.tar.gz"
    // gives ".gz".
    if (dot == std::wstring_view::npos || (slash != std::wstring_view::npos && dot < slash)) return {};
    return std::wstring(path.substr(dot));
}

bool CopyPathSilently(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (from.empty() || to.empty() || !fs::exists(from, ec)) return false;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

bool DeletePathSilently(const fs::path& path) {
    std::error_code ec;
    // Looks at a link rather than its target, so a dangling link can be deleted too.
    if (path.empty() || !fs::exists(fs::symlink_status(path, ec))) return false;
    fs::remove_all(path, ec);
    return !ec;
}

bool PathExists(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

fs::path GetSystemTempFolder() {
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    if (ec) folder = "/tmp";
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

fs::path GetUserDataFolder() {
    // A variable that is set but empty counts as missing.
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".local" / "share";
    else base = GetSystemTempFolder();
    // The empty last part leaves a trailing separator on the path.
    return base / "talvor" / "QirvoIM" / "";
}

std::wstring NewUuidString() {
    std::ifstream in("/proc/sys/kernel/random/uuid");
    std::string uuid;
    // 32 hex digits and 4 hyphens make 36 characters.
    if (in >> uuid && uuid.size() == 36) {
        for (char& c : uuid)
            if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        return plat::text::fromUtf8(uuid);
    }
    // Without the kernel's value, the low 32 bits of a millisecond clock fill the first group:
    // 1000 gives "000003e8". The mask keeps it to 8 digits, so the text fits the buffer.
    const auto ticks = static_cast<unsigned long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    char text[40];
    std::snprintf(text, sizeof text, "%08lx-0000-0000-0000-000000000000", ticks & 0xFFFFFFFFul);
    return plat::text::fromUtf8(text);
}

void SplitString(std::wstring_view text, wchar_t separator, std::vector<std::wstring>& pieces) {
    pieces.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(separator, start);
        if (end == std::wstring_view::npos) end = text.size();
        // Empty pieces are dropped: "a;;b" split at ';' gives "a" and "b".
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string UrlEncode(std::wstring_view text) {
    static const char* hex = "0123456789ABCDEF";
    const std::string utf8 = plat::text::toUtf8(text);
    std::string out;
    // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 0x7F: "é" is C3 A9 and becomes
    // "%C3%A9".
    for (unsigned char c : utf8) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool IsPlainFileName(std::wstring_view name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    // The explicit length 3 keeps the NUL in the set, where it would otherwise end the literal.
    return name.find_first_of(std::wstring_view(L"/\\\0", 3)) == std::wstring_view::npos;
}

std::wstring GetFileMd5(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_MD5);
    char buffer[64 * 1024];
    // The last short read fails but still delivers bytes: 70000 bytes arrive as 65536 and then
    // 4464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        g_checksum_update(checksum, reinterpret_cast<const guchar*>(buffer), static_cast<gssize>(in.gcount()));
    // The checksum owns this string, so it is converted before the free.
    std::wstring hex = plat::text::fromUtf8(g_checksum_get_string(checksum));
    g_checksum_free(checksum);
    return hex;
}
