/*
 * Converts name and id lists to and from comma-led text. Both joins share one routine that
 * enforces the length limit, and both splits share one that drops empty pieces, so the leading
 * comma and the lone "," of an empty list need no special handling on reading.
 */
#include "list_text.h"

#include <limits>

#include "text/text.h"

namespace qvpanel::list_text {
namespace {

std::string joined(const std::vector<std::wstring>& entries) {
    std::wstring text;
    for (const std::wstring& entry : entries) {
        // The 1 counts the comma. The first entry that does not fit ends the list, even if a
        // later, shorter one would.
        if (text.size() + 1 + entry.size() > kMaxWideChars) break;
        text += L',';
        text += entry;
    }
    if (text.empty()) text = L",";
    return plat::text::toGbk(text);
}

std::vector<std::string> pieces(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) out.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

bool parseId(const std::string& piece, std::uint32_t& id) {
    std::size_t i = 0;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) negative = piece[i++] == '-';
    if (i == piece.size()) return false;
    std::uint64_t value = 0;
    for (; i < piece.size(); ++i) {
        char c = piece[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit keeps the 64-bit value from overflowing, however long the
        // piece is.
        if (value > std::numeric_limits<std::uint32_t>::max()) return false;
    }
    // For "-262144" the subtraction wraps in 64 bits and the cast keeps the low 32, giving
    // 4294705152.
    id = static_cast<std::uint32_t>(negative ? (0 - value) : value);
    return true;
}

}  // namespace

std::string joinNames(const std::vector<std::wstring>& names) { return joined(names); }

std::string joinIds(const std::vector<std::uint32_t>& ids) {
    std::vector<std::wstring> entries;
    entries.reserve(ids.size());
    for (std::uint32_t id : ids) entries.push_back(std::to_wstring(static_cast<std::int32_t>(id)));
    return joined(entries);
}

std::vector<std::wstring> splitNames(const std::string& text) {
    std::vector<std::wstring> names;
    for (const std::string& piece : pieces(text)) names.push_back(plat::text::fromGbk(piece));
    return names;
}

std::vector<std::uint32_t> splitIds(const std::string& text) {
    std::vector<std::uint32_t> ids;
    for (const std::string& piece : pieces(text)) {
        std::uint32_t id = 0;
        if (parseId(piece, id)) ids.push_back(id);
    }
    return ids;
}

}  // namespace qvpanel::list_text
