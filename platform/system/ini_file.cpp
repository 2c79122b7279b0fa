/*
 * Serves INI look-ups and edits straight from disk: a call parses the whole file afresh, and the
 * only state kept between calls is the table of mutexes. Readers split the file into lines, find
 * the first section of the wanted name and pick its entries out of that range. Writers do the
 * same, change one or two lines in memory and write the whole list back. The file's mutex is held
 * from the read to the end of the write, so an edit never starts from lines another thread of this
 * process is replacing.
 */
#include "system/ini_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "system/atomic_file.h"
#include "text/text.h"

namespace plat::sys {
namespace {

namespace fs = std::filesystem;

// One lock per file (by its absolute path), so that a read-modify-write of
// one thread is never interleaved with another's.
std::mutex& lockOf(const fs::path& file) {
    // Guards the map only and is released on return. The returned mutex stays valid because
    // entries are never removed from the map.
    static std::mutex tableLock;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::error_code ec;
    // Made absolute and normalized so that "conf/a.ini" and "conf/../conf/a.ini" share one lock.
    // Symlinks are not resolved here.
    const std::string key = fs::absolute(file, ec).lexically_normal().string();
    std::lock_guard guard(tableLock);
    auto& slot = locks[key];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}

std::wstring trim(const std::wstring& s) {
    const auto first = s.find_first_not_of(L" \t\r");
    if (first == std::wstring::npos) return {};
    const auto last = s.find_last_not_of(L" \t\r");
    return s.substr(first, last - first + 1);
}

// Folds A to Z only, independent of the locale; other characters, Chinese ones included, must
// match exactly.
bool sameName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z') y = static_cast<wchar_t>(y - L'A' + L'a');
        if (x != y) return false;
    }
    return true;
}

// One line as read: its text for the look-ups, and the bytes and line end
// it came with, written back as they were unless the line was changed. A
// line in another encoding than GBK (the user's UTF-8 comment) then keeps
// its bytes when another key of the file is written.
struct Line {
    // Once `changed` is set, this is what gets written and `bytes` is stale; until then `bytes` is
    // written and this serves look-ups only.
    std::wstring text;
    std::string bytes;  // without the line end
    std::string end;    // "\r\n", "\n", or empty for a last line without one
    bool changed = false;
};

struct Lines {
    std::string mark;  // a UTF-8 byte-order mark the file began with
    std::vector<Line> lines;
    const std::wstring& operator[](std::size_t i) const { return lines[i].text; }
    std::size_t size() const { return lines.size(); }
    // The line end of new lines: the file's own, CR LF for a new file.
    std::string newEnd() const {
        for (const Line& line : lines)
            if (!line.end.empty()) return line.end;
        return "\r\n";
    }
    void set(std::size_t i, std::wstring text) {
        lines[i].text = std::move(text);
        lines[i].changed = true;
    }
    // Shifts the lines after `at`, so a header or end index found earlier no longer fits them; the
    // callers write out without using those again.
    void insert(std::size_t at, std::wstring text) {
        // The line before a new one ends with a line end, however it was read.
        const std::string end = newEnd();
        // Without this, adding "b=2" after a final "a=1" that has no line end would write
        // "a=1b=2".
        if (at > 0 && lines[at - 1].end.empty()) lines[at - 1].end = end;
        Line line{std::move(text), {}, end, true};
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    }
    void erase(std::size_t i) { lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i)); }
};

// A file that cannot be opened gives an empty list, so look-ups find nothing and a write starts a
// new file. "a=1\r\nb=2" gives two lines, the first ending in "\r\n", the second with an empty
// end; a newline at the very end adds no empty line after it.
Lines readLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    Lines lines;
    if (!in) return lines;
    std::ostringstream all;
    all << in.rdbuf();
    std::string bytes = all.str();
    // The mark is taken off before the lines are split; left on, it would stand before a '[' on
    // the first line and hide that section header.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        lines.mark = bytes.substr(0, 3);
        bytes.erase(0, 3);
    }
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        Line line;
        if (end == std::string::npos) {
            end = bytes.size();
        } else {
            line.end = "\n";
        }
        line.bytes = bytes.substr(start, end - start);
        if (!line.bytes.empty() && line.bytes.back() == '\r') {
            line.bytes.pop_back();
            line.end.insert(0, "\r");
        }
        line.text = text::fromGbk(line.bytes);
        lines.lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Text after the first ']' is ignored, so "[ Main ] x" names "Main". "[]" is a header too, with an
// empty name, which differs from nullopt for a line that is no header.
std::optional<std::wstring> sectionName(const std::wstring& line) {
    const std::wstring t = trim(line);
    if (t.size() < 2 || t.front() != L'[') return std::nullopt;
    const auto close = t.find(L']');
    if (close == std::wstring::npos) return std::nullopt;
    return trim(t.substr(1, close - 1));
}

// Key and value of a "key=value" line; nothing for comments and other lines.
bool keyValue(const std::wstring& line, std::wstring& key, std::wstring& value) {
    const std::wstring t = trim(line);
    if (t.empty() || t.front() == L';' || t.front() == L'#') return false;
    // Split at the first '=', so "a=b=c" gives key "a" and value "b=c".
    const auto eq = t.find(L'=');
    if (eq == std::wstring::npos) return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    // Strips one pair of quotes, after trimming, so blanks inside them survive. The size check
    // keeps a lone quote, which is both front and back, from making size() - 2 wrap around.
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') value = value.substr(1, value.size() - 2);
    return !key.empty();
}

// Line index range [begin, end) of the section's body; begin is the header
// line. Nothing when the section is missing.
bool findSection(const Lines& lines, const std::wstring& section, std::size_t& header,
                 std::size_t& end) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = sectionName(lines[i]);
        if (!name || !sameName(*name, section)) continue;
        header = i;
        end = i + 1;
        while (end < lines.size() && !sectionName(lines[end])) ++end;
        return true;
    }
    return false;
}

std::optional<std::wstring> lookUp(const Lines& lines, const std::wstring& section,
                                   const std::wstring& key) {
    std::size_t header = 0, end = 0;
    if (!findSection(lines, section, header, end)) return std::nullopt;
    for (std::size_t i = header + 1; i < end; ++i) {
        std::wstring k, v;
        // The first matching key wins. "key=" returns an empty string, not nullopt, so
        // getPrivateProfileString gives the fallback only when the key is missing.
        if (keyValue(lines[i], k, v) && sameName(k, key)) return v;
    }
    return std::nullopt;
}

bool writeLines(const fs::path& file, const Lines& lines) {
    std::error_code ec;
    // A failure to create the folder is not checked here; the result comes from the write below.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    std::string bytes = lines.mark;
    for (const Line& line : lines.lines) bytes += (line.changed ? text::toGbk(line.text) : line.bytes) + line.end;
    // Keeps the mode of the file it replaces.
    return writeFileAtomically(file, bytes);
}

}  // namespace

std::wstring getPrivateProfileString(const std::wstring& section, const std::wstring& key,
                                     const std::wstring& fallback, const fs::path& file) {
    std::lock_guard guard(lockOf(file));
    return lookUp(readLines(file), section, key).value_or(fallback);
}

int getPrivateProfileInt(const std::wstring& section, const std::wstring& key, int fallback, const fs::path& file) {
    // Takes no lock of its own: getPrivateProfileString locks the file's mutex, which is not
    // recursive, so holding it here would deadlock.
    const std::wstring text = getPrivateProfileString(section, key, L"", file);
    if (text.empty()) return fallback;
    wchar_t* end = nullptr;
    const long value = std::wcstol(text.c_str(), &end, 10);
    // `end` still at the start means no digits were read: "abc" gives the fallback, "12abc" gives
    // 12.
    return end == text.c_str() ? fallback : static_cast<int>(value);
}

std::vector<std::wstring> getPrivateProfileKeys(const std::wstring& section, const fs::path& file) {
    std::lock_guard guard(lockOf(file));
    const auto lines = readLines(file);
    std::vector<std::wstring> keys;
    std::size_t header = 0, end = 0;
    if (!findSection(lines, section, header, end)) return keys;
    for (std::size_t i = header + 1; i < end; ++i) {
        std::wstring k, v;
        if (keyValue(lines[i], k, v)) keys.push_back(k);
    }
    return keys;
}

std::vector<std::pair<std::wstring, std::wstring>> getPrivateProfileSection(const std::wstring& section,
                                                                            const fs::path& file) {
    std::lock_guard guard(lockOf(file));
    const auto lines = readLines(file);
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    std::size_t header = 0, end = 0;
    if (!findSection(lines, section, header, end)) return entries;
    for (std::size_t i = header + 1; i < end; ++i) {
        std::wstring k, v;
        if (keyValue(lines[i], k, v)) entries.emplace_back(std::move(k), std::move(v));
    }
    return entries;
}

std::vector<std::wstring> getPrivateProfileSections(const fs::path& file) {
    std::lock_guard guard(lockOf(file));
    std::vector<std::wstring> sections;
    // Binding to the `lines` member keeps the whole temporary alive for the loop.
    for (const Line& line : readLines(file).lines) {
        const auto name = sectionName(line.text);
        if (!name) continue;
        bool seen = false;
        // Names differing only in ASCII case count as one; the spelling met first is returned.
        for (const auto& s : sections) seen = seen || sameName(s, *name);
        if (!seen) sections.push_back(*name);
    }
    return sections;
}

bool writePrivateProfileString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                               const fs::path& file) {
    std::lock_guard guard(lockOf(file));
    Lines lines = readLines(file);
    std::size_t header = 0, end = 0;
    if (!findSection(lines, section, header, end)) {
        lines.insert(lines.size(), L"[" + section + L"]");
        lines.insert(lines.size(), key + L"=" + value);
        return writeLines(file, lines);
    }
    std::size_t lastKey = header;
    for (std::size_t i = header + 1; i < end; ++i) {
        std::wstring k, v;
        if (!keyValue(lines[i], k, v)) continue;
        lastKey = i;
        if (sameName(k, key)) {
            // Keeps the key's spelling from the file, not the caller's; blanks around '=' and
            // quotes around the old value are dropped.
            lines.set(i, k + L"=" + value);
            return writeLines(file, lines);
        }
    }
    lines.insert(lastKey + 1, key + L"=" + value);
    return writeLines(file, lines);
}

bool deletePrivateProfileKey(const std::wstring& section, const std::wstring& key, const fs::path& file) {
    std::lock_guard guard(lockOf(file));
    Lines lines = readLines(file);
    std::size_t header = 0, end = 0;
    // A missing section or key already counts as success, and the file is not rewritten.
    if (!findSection(lines, section, header, end)) return true;
    for (std::size_t i = header + 1; i < end; ++i) {
        std::wstring k, v;
        if (keyValue(lines[i], k, v) && sameName(k, key)) {
            lines.erase(i);
            return writeLines(file, lines);
        }
    }
    return true;
}

}  // namespace plat::sys
