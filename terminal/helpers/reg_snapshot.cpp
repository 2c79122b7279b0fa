/*
 * Turns part of an INI settings store into a tree of keys and typed values, compares two such
 * trees and renders the differences as text. Take lists the store's sections once, and takeKey
 * derives each key's children from those paths, going downward. Compare pairs keys and then values
 * by exact name and collects what finds no partner as added or deleted. The nodes carry the parent
 * links that KeyPath follows as well as the match marks, so a tree must stay in place after Take,
 * and a new tree serves for one comparison.
 */
#include "terminal/helpers/reg_snapshot.h"

#include <cstdio>
#include <cstring>

#include "platform/system/ini_file.h"
#include "platform/text/text.h"

namespace {

// decodeValue yields only types 1, 3 and 4; the other codes matter to ValueText alone.
constexpr std::uint32_t kString = 1, kExpandString = 2, kBinary = 3, kNumber = 4, kNumberBigEndian = 5,
                        kMultiString = 7;

// Folds only the ASCII letters A to Z; other bytes must be equal.
bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

bool sameNameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The stored text of a value as its registry type and bytes.
void decodeValue(const std::string& text, RegValueNode& value) {
    // The length must be exactly 14, six for the prefix and eight digits. "dword:0000001F" gives
    // 31, stored low byte first as 1F 00 00 00. One bad digit leaves the text to be kept as a
    // string.
    if (startsWithNoCase(text, "dword:") && text.size() == 14) {
        std::uint32_t n = 0;
        bool ok = true;
        for (std::size_t i = 6; i < 14 && ok; ++i) {
            const int d = hexDigit(text[i]);
            ok = d >= 0;
            n = n << 4 | static_cast<std::uint32_t>(d < 0 ? 0 : d);
        }
        if (ok) {
            value.type = kNumber;
            value.data = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                          static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
            return;
        }
    }
    // "hex:0a,ff" gives the bytes 0A FF, and "hex:" alone gives binary data of no bytes.
    if (startsWithNoCase(text, "hex:")) {
        std::vector<std::uint8_t> bytes;
        bool ok = true;
        std::size_t i = 4;
        while (ok && i < text.size()) {
            const int hi = i + 1 < text.size() ? hexDigit(text[i]) : -1;
            const int lo = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
            // Each pair of digits must end the text or be followed by a comma, which the step of
            // three then skips. A lone digit fails, and the whole text becomes a string.
            ok = hi >= 0 && lo >= 0 && (i + 2 == text.size() || text[i + 2] == ',');
            if (ok) bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
            i += 3;
        }
        if (ok) {
            value.type = kBinary;
            value.data = std::move(bytes);
            return;
        }
    }
    // Whatever was not decoded above keeps its full text, prefix included, plus the terminating
    // zero that ValueText expects.
    value.type = kString;
    value.data.assign(text.begin(), text.end());
    value.data.push_back(0);
}

// Reads the values of one key, then creates and fills its sub-keys. The path goes without a
// trailing backslash, because one is appended to form the prefix.
void takeKey(const std::filesystem::path& store, const std::string& path, const std::vector<std::string>& sections,
             RegKeyNode& node) {
    const std::wstring section = plat::text::fromGbk(path);
    for (const std::wstring& name : plat::sys::getPrivateProfileKeys(section, store)) {
        RegValueNode value;
        value.name = plat::text::toGbk(name);
        value.parent = &node;
        decodeValue(plat::text::toGbk(plat::sys::getPrivateProfileString(section, name, L"", store)), value);
        node.values.push_back(std::move(value));
    }
    // Sub-keys: the next path component of every section below this key, in
    // the order the store first names them.
    const std::string prefix = path.empty() ? std::string() : path + "\\";
    std::vector<std::string> children;
    for (const std::string& s : sections) {
        // A section must be longer than the prefix, so the key's own section is no child. The
        // backslash in the prefix keeps "SoftwareX" out of "Software".
        if (s.size() <= prefix.size() || !startsWithNoCase(s, prefix)) continue;
        const std::string rest = s.substr(prefix.size());
        const std::string child = rest.substr(0, rest.find('\\'));
        if (child.empty()) continue;
        bool seen = false;
        // Several sections can share a component: below "Software", both "Software\A\B" and
        // "Software\A\C" yield the child "A". Spellings that differ only in case count as one, and
        // the first is kept.
        for (const auto& c : children) seen = seen || sameNameNoCase(c, child);
        if (!seen) children.push_back(child);
    }
    for (const std::string& child : children) {
        // Allocated separately, so the parent pointers held by its values and sub-keys stay valid
        // when the subKeys vector grows.
        auto sub = std::make_unique<RegKeyNode>();
        sub->name = child;
        sub->parent = &node;
        takeKey(store, prefix + child, sections, *sub);
        node.subKeys.push_back(std::move(sub));
    }
}

RegResultEntry keyEntry(const RegKeyNode& key) { return {RegSnapshot::KeyPath(key), {}, {}}; }

// The value's parent must be set, as takeKey does.
RegResultEntry valueEntry(const RegValueNode& value) {
    return {RegSnapshot::KeyPath(*value.parent), value.name, RegSnapshot::ValueText(value.type, value.data)};
}

// Every sub-key below `key` (to `keys`) with its values (to `values`):
// each sub-key, then what lies below it, then its own values.
void addDescendants(const RegKeyNode& key, std::vector<RegResultEntry>& keys, std::vector<RegResultEntry>& values) {
    for (const auto& sub : key.subKeys) {
        keys.push_back(keyEntry(*sub));
        addDescendants(*sub, keys, values);
        for (const auto& v : sub->values) values.push_back(valueEntry(v));
    }
}

void addWholeKey(const RegKeyNode& key, std::vector<RegResultEntry>& keys, std::vector<RegResultEntry>& values) {
    keys.push_back(keyEntry(key));
    addDescendants(key, keys, values);
    for (const auto& v : key.values) values.push_back(valueEntry(v));
}

// Pairs each old value with an unmarked new one of the same type and name. A value whose type
// changed is therefore reported as deleted and added, not as changed.
void compareValues(RegKeyNode& oldKey, RegKeyNode& newKey, RegCompareResult& result) {
    for (const RegValueNode& old : oldKey.values) {
        RegValueNode* match = nullptr;
        for (auto& candidate : newKey.values) {
            if (candidate.mark == 0 && candidate.type == old.type && candidate.name == old.name) {
                match = &candidate;
                break;
            }
        }
        if (match == nullptr) {
            result.valuesDeleted.push_back(valueEntry(old));
        } else if (match->data == old.data) {
            match->mark = 1;
        } else {
            match->mark = 4;
            result.valuesChanged.push_back(valueEntry(old));
            result.valuesChanged.push_back(valueEntry(*match));
            ++result.changedCount;
        }
    }
    // What the loop above left unmarked has no old counterpart.
    for (const RegValueNode& v : newKey.values)
        if (v.mark != 1 && v.mark != 4) result.valuesAdded.push_back(valueEntry(v));
}

// Matches keys by exact, case-sensitive name, each new key at most once. A key without a partner
// is reported with everything below it.
void compareLists(std::vector<std::unique_ptr<RegKeyNode>>& oldKeys, std::vector<std::unique_ptr<RegKeyNode>>& newKeys,
                  RegCompareResult& result) {
    for (auto& old : oldKeys) {
        RegKeyNode* match = nullptr;
        for (auto& candidate : newKeys) {
            if (!candidate->matched && candidate->name == old->name) {
                match = candidate.get();
                break;
            }
        }
        if (match == nullptr) {
            addWholeKey(*old, result.keysDeleted, result.valuesDeleted);
            continue;
        }
        match->matched = true;
        compareValues(*old, *match, result);
        // With sub-keys on one side only there is nothing to pair, so all descendants are listed
        // at once. The values of the matched key itself were handled by compareValues.
        if (old->subKeys.empty() && !match->subKeys.empty()) {
            addDescendants(*match, result.keysAdded, result.valuesAdded);
        } else if (!old->subKeys.empty() && match->subKeys.empty()) {
            addDescendants(*old, result.keysDeleted, result.valuesDeleted);
        } else if (!old->subKeys.empty()) {
            compareLists(old->subKeys, match->subKeys, result);
        }
    }
    for (auto& added : newKeys)
        if (!added->matched) addWholeKey(*added, result.keysAdded, result.valuesAdded);
}

}  // namespace

namespace RegSnapshot {

// Appends to the root, which should start empty, and leaves its name to the caller.
void Take(const SettingsKey& key, RegKeyNode& root) {
    std::vector<std::string> sections;
    for (const std::wstring& s : plat::sys::getPrivateProfileSections(key.store)) sections.push_back(plat::text::toGbk(s));
    takeKey(key.store, key.path, sections, root);
}

// Adds to the result without clearing it. The roots' names are not compared but do appear in the
// reported paths.
void Compare(RegKeyNode& oldRoot, RegKeyNode& newRoot, RegCompareResult& result) {
    compareLists(oldRoot.subKeys, newRoot.subKeys, result);
}

std::string KeyPath(const RegKeyNode& node) {
    std::string path = node.name;
    // A root with an empty name still adds its separator, so its sub-key "Software" reads
    // "\Software".
    for (const RegKeyNode* up = node.parent; up != nullptr; up = up->parent) path = up->name + "\\" + path;
    return path;
}

std::string ValueText(std::uint32_t type, const std::vector<std::uint8_t>& data) {
    const std::size_t length = data.size();
    if (type == kString || type == kExpandString) {
        const std::size_t textLength =
            length == 0 ? 0 : strnlen(reinterpret_cast<const char*>(data.data()), length);
        // Quoted only when the first zero is the last byte, or when there is no data at all. Text
        // with an inner zero or without a terminator falls through to the hexadecimal form, which
        // shows all bytes.
        if (length == 0 || (textLength < length && length == textLength + 1))
            return ": \"" + std::string(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(textLength)) + "\"";
    }
    // Type 4 holds the low byte first and type 5 the high byte first: 1F 00 00 00 and 00 00 00 1F
    // both print as ": 0x0000001F".
    if ((type == kNumber || type == kNumberBigEndian) && length == 4) {
        const std::uint32_t n = type == kNumber
                                    ? std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                                          std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24
                                    : std::uint32_t(data[3]) | std::uint32_t(data[2]) << 8 |
                                          std::uint32_t(data[1]) << 16 | std::uint32_t(data[0]) << 24;
        char buf[16];
        std::snprintf(buf, sizeof buf, ": 0x%08X", n);
        return buf;
    }
    if (type == kMultiString && length >= 2) {
        std::size_t doubleZero = length;
        for (std::size_t i = 0; i + 1 < length; ++i) {
            if (data[i] == 0 && data[i + 1] == 0) {
                doubleZero = i;
                break;
            }
        }
        // Accepted only when the first double zero ends the data; that also keeps strlen inside
        // the buffer. The bytes of "a", 0, "b", 0, 0 print as ": 'a b'".
        if (doubleZero + 2 == length) {
            std::string joined;
            std::size_t start = 0;
            while (start < doubleZero) {
                const char* s = reinterpret_cast<const char*>(data.data()) + start;
                const std::size_t n = std::strlen(s);
                // Testing start as well keeps the blank after an empty first string.
                if (!joined.empty() || start > 0) joined += ' ';
                joined.append(s, n);
                start += n + 1;
            }
            return ": '" + joined + "'";
        }
    }
    static const char kHex[] = "0123456789ABCDEF";
    // Fallback for binary data, other types and malformed values: 0A FF prints as ": 0A FF", and
    // no data as a bare colon.
    std::string text = ":";
    for (std::uint8_t b : data) {
        text += ' ';
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

}  // namespace RegSnapshot
