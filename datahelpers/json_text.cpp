/*
 * Turns relaxed JSON text into a form that can be cut up by position. JsonStripText has to run
 * first: in its output a quotation mark can only open or close a string, which lets
 * JsonFindSeparator jump over strings by a plain search for the next mark. JsonIsNumber then
 * judges a value's text, JsonDecimalAtof reads its decimal form, and JsonUnescape undoes the
 * escapes, including the 0x01 byte left by stripping. The functions share no state.
 */
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "datahelpers/json_node.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctal(char c) { return c >= '0' && c <= '7'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Skips from the opening quotation mark at i to just after its partner;
// kJsonNotFound when the text ends first.
std::size_t skipString(std::string_view t, std::size_t i) {
    // The next mark is the partner only because stripping has replaced escaped marks; on
    // unstripped text this would stop too early.
    std::size_t close = t.find('"', i + 1);
    return close == std::string_view::npos ? kJsonNotFound : close + 1;
}

// Skips from the opening bracket at i to just after its partner, counting
// only that kind of bracket and skipping strings.
std::size_t skipNested(std::string_view t, std::size_t i, char open, char close) {
    // The first character read is the opening bracket itself, so depth starts at 1 and is back at
    // 0 at its partner: for [[1],2] from 0 the result is 7.
    int depth = 0;
    while (i < t.size()) {
        char c = t[i];
        if (c == '"') {
            i = skipString(t, i);
            if (i == kJsonNotFound) return kJsonNotFound;
            continue;
        }
        if (c == open) ++depth;
        if (c == close && --depth == 0) return i + 1;
        ++i;
    }
    return kJsonNotFound;
}

}  // namespace

std::string JsonStripText(std::string_view t, char* last) {
    std::string out;
    out.reserve(t.size() + 1);
    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n) {
        char c = t[i];
        if (c == '"') {
            out += c;
            ++i;
            bool closed = false;
            while (i < n) {
                char s = t[i++];
                // A backslash is taken together with the byte after it. In "a\\" the second
                // backslash is used up as the escaped byte, so the mark that follows closes the
                // string.
                if (s == '\\') {
                    out += s;
                    if (i >= n) break;
                    char e = t[i++];
                    out += e == '"' ? '\x01' : e;
                    continue;
                }
                out += s;
                if (s == '"') {
                    closed = true;
                    break;
                }
            }
            if (!closed) break;
            continue;
        }
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < n && t[i + 1] == '/')) {
            std::size_t eol = t.find('\n', i);
            if (eol == std::string_view::npos) break;
            i = eol + 1;
        } else if (c == '/' && i + 1 < n && t[i + 1] == '*') {
            std::size_t end = t.find("*/", i + 2);
            if (end == std::string_view::npos) break;
            i = end + 2;
        } else if (c == '/' || static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            // Outside strings a lone slash, a control character or a byte above 0x7E ends the
            // scan, and the result is the text before it; inside strings such bytes are copied.
            break;
        } else {
            out += c;
            ++i;
        }
    }
    if (last) *last = out.empty() ? '\0' : out.back();
    return out;
}

// Strings and bracketed values are jumped over whole, so only separators of the current level
// count: in "a,b",[1,2],3 a search for a comma gives 5 from 0 and 11 from 6.
std::size_t JsonFindSeparator(std::string_view t, char separator, std::size_t i) {
    while (i < t.size()) {
        char c = t[i];
        if (c == '"') {
            i = skipString(t, i);
        } else if (c == '[') {
            i = skipNested(t, i, '[', ']');
        } else if (c == '{') {
            i = skipNested(t, i, '{', '}');
        } else if (c == ']' || c == '}') {
            return kJsonNotFound;
        } else if (c == separator) {
            return i;
        } else {
            ++i;
        }
        if (i == kJsonNotFound) return kJsonNotFound;
    }
    return kJsonNotFound;
}

bool JsonIsNumber(std::string_view v) {
    // Empty text counts as a number; JsonDecimalAtof reads it as 0.
    if (v.empty()) return true;
    bool fraction = false;
    bool exponent = false;
    std::size_t i = 1;
    char c = v[0];
    auto signOrDigit = [](char x) { return x == '+' || x == '-' || isDigit(x); };
    if (c == '+' || c == '-' || (c >= '1' && c <= '9')) {
    } else if (c == '.') {
        fraction = true;
    } else if (c == '0') {
        if (v.size() == 1) return true;
        char d = v[1];
        if (d == '.') {
            fraction = true;
            i = 2;
        } else if (d >= '1' && d <= '7') {
            // A zero followed by 1 to 7 takes octal digits up to the end: 017 passes, 018 and 01.5
            // do not.
            for (std::size_t k = 1; k < v.size(); ++k)
                if (!isOctal(v[k])) return false;
            return true;
        } else if (d == 'e' || d == 'E') {
            if (v.size() < 3 || !signOrDigit(v[2])) return false;
            exponent = true;
            i = 3;
        } else if (d == 'x') {
            for (std::size_t k = 2; k < v.size(); ++k)
                if (!isHex(v[k])) return false;
            return true;
        } else {
            return false;
        }
    } else {
        return false;
    }
    for (; i < v.size(); ++i) {
        char x = v[i];
        if (isDigit(x)) continue;
        if (x == '.') {
            if (fraction || exponent) return false;
            fraction = true;
        } else if (x == 'e' || x == 'E') {
            if (exponent || i + 1 >= v.size() || !signOrDigit(v[i + 1])) return false;
            exponent = true;
            // Steps over the sign or digit just checked, since the loop itself would refuse a
            // sign.
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

std::string JsonUnescape(std::string_view t, bool* sawEscape) {
    std::string out;
    out.reserve(t.size());
    bool escape = false;
    const std::size_t n = t.size();
    for (std::size_t i = 0; i < n; ++i) {
        char c = t[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        escape = true;
        if (++i >= n) break;
        char e = t[i];
        switch (e) {
            case '\x01': out += '"'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'v': out += '\v'; break;
            case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
                // Too few characters are left: moving i to n ends the loop and drops the cut-off
                // escape.
                if (i + 2 >= n) {
                    i = n;
                    break;
                }
                // Three digits make one byte: \101 gives 1 * 64 + 0 * 8 + 1 = 65, the letter A.
                out += static_cast<char>((e - '0') * 64 + (t[i + 1] - '0') * 8 + (t[i + 2] - '0'));
                i += 2;
                break;
            case 'u':
                if (i + 4 >= n) {
                    i = n;
                    break;
                }
                out += static_cast<char>(hexValue(t[i + 3]) * 16 + hexValue(t[i + 4]));
                i += 4;
                break;
            case 'x':
                if (i + 2 >= n) {
                    i = n;
                    break;
                }
                out += static_cast<char>(hexValue(t[i + 1]) * 16 + hexValue(t[i + 2]));
                i += 2;
                break;
            default: out += e; break;  // '/', '\\' and any other byte stand for themselves
        }
    }
    if (sawEscape) *sawEscape = escape;
    return out;
}

double JsonDecimalAtof(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) ++i;
    std::size_t start = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && isDigit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) ++i, ++digits;
    }
    // A sign or point without a digit reads as 0. Past this line t[start] exists, which the sign
    // tests below need.
    if (digits == 0) return 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < t.size() && (t[e] == '+' || t[e] == '-')) ++e;
        // The exponent is taken only if it has a digit, so 1e+ reads as 1.
        if (e < t.size() && isDigit(t[e])) {
            while (e < t.size() && isDigit(t[e])) ++e;
            i = e;
        }
    }
    // from_chars: independent of the process locale; it takes no '+'.
    if (t[start] == '+') ++start;
    double value = 0;
    auto result = std::from_chars(t.data() + start, t.data() + i, value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves value untouched on a range error, so the result is set here. The
        // exponent's sign tells the two cases apart: 1e999 becomes infinity, 1e-999 zero.
        value = t[start] == '-' ? -HUGE_VAL : HUGE_VAL;
        // Underflow also reports out of range: a tiny value reads as zero.
        std::string_view mantissa = t.substr(start, i - start);
        std::size_t ePos = mantissa.find_first_of("eE");
        if (ePos != std::string_view::npos && ePos + 1 < mantissa.size() && mantissa[ePos + 1] == '-')
            value = 0;
    }
    return value;
}
