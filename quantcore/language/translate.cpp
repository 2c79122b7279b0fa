// Translation of built-in names between their English and Chinese forms,
// leaving strings, scripts, brace comments and numbers as they are.

#include <cstdlib>

#include "quantcore/language/fnc_parser.h"
#include "quantcore/language/function_table.h"
#include "quantcore/store/ansi_text.h"

using namespace quantcore;

namespace {

// Takes plain ASCII only. The trail byte of a GBK character can fall in this range, so callers
// must step over such characters in pairs.
bool isLetter(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool isDigit(unsigned char b) { return b >= '0' && b <= '9'; }

// Looks one word up by a linear scan of the function table. A word without a match, such as a
// variable name, comes back exactly as written, not in the upper-case form used for the
// comparison.
std::string translateWord(const std::string& word, bool toChinese) {
    if (toChinese) {
        std::string upper = word;
        for (auto& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        std::wstring wide = string2wstring(upper);
        for (int i = 0; i < functionCount(); ++i) {
            const tagINNER_FNC& r = functionRow(i);
            if (r.nID == kHelpOnlyId) continue;
            if (wide == r.pszName || (r.pszAlias && wide == r.pszAlias)) return wstring2string(r.pszChinese);
        }
        return word;
    }
    // Chinese names are matched as they stand and give the main English name, never the alias: C
    // becomes 收盘价, which returns as CLOSE.
    std::wstring wide = string2wstring(word);
    for (int i = 0; i < functionCount(); ++i) {
        const tagINNER_FNC& r = functionRow(i);
        if (r.nID == kHelpOnlyId) continue;
        if (wide == r.pszChinese) return wstring2string(r.pszName);
    }
    return word;
}

}  // namespace

// Scans the GBK bytes once from left to right. Each branch moves i past one whole span beginning
// at start, then either copies the span or passes it to translateWord().
std::wstring CFncParser::Translate(const std::wstring& source, bool toChinese) {
    std::string s = wstring2string(source);
    if (s.empty()) return L"";
    std::string out;
    out.reserve(s.size() * 2);
    size_t n = s.size(), i = 0;
    // Reads past the end yield 0, so looking one byte ahead needs no bounds check.
    auto byte = [&](size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(s[k]) : 0; };
    while (i < n) {
        unsigned char c = byte(i);
        size_t start = i;
        if (c == '"' || c == '\'') {
            // A string also ends at a carriage return, so an unclosed quote shields only the rest
            // of its line. Comparing single bytes works because quotes and the carriage return lie
            // below 0x40, the lowest GBK trail byte.
            ++i;
            while (i < n && byte(i) != c && byte(i) != '\r') ++i;
            if (i < n && byte(i) == c) ++i;
            out.append(s, start, i - start);
        } else if (c == '<' && byte(i + 1) == '%') {
            // The search starts after the opening pair, so the % of "<%" cannot also serve as the
            // closing one. An unclosed script runs to the end.
            size_t end = s.find("%>", i + 2);
            i = end == std::string::npos ? n : end + 2;
            out.append(s, start, i - start);
        } else if (c == '{') {
            size_t end = s.find('}', i + 1);
            i = end == std::string::npos ? n : end + 1;
            out.append(s, start, i - start);
        } else if (isDigit(c)) {
            char* end = nullptr;
            // Only the length matters, not the value. A form such as 0x1F is taken whole, so its
            // letters are never looked up as a name.
            std::strtod(s.c_str() + i, &end);
            size_t length = end ? static_cast<size_t>(end - (s.c_str() + i)) : 1;
            // Moves by at least one byte, so the loop cannot stall.
            i += length ? length : 1;
            if (i > n) i = n;
            out.append(s, start, i - start);
        } else if (isLetter(c) || c == '_' || (c >= 128 && i + 1 < n)) {
            while (i < n) {
                unsigned char b = byte(i);
                // Double-byte characters are taken in pairs, so a trail byte that looks like
                // punctuation does not cut the word short.
                if (b >= 128 && i + 1 < n) i += 2;
                else if (isLetter(b) || isDigit(b) || b == '_') ++i;
                else break;
            }
            out += translateWord(s.substr(start, i - start), toChinese);
        } else {
            // Slashes land here as ordinary characters, which is why names in a // comment are
            // translated too.
            out += static_cast<char>(c);
            ++i;
        }
    }
    return string2wstring(out);
}
