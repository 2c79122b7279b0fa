/*
 * Converts between GBK, UTF-8 and UTF-16, with std::wstring as the form in between, one code point
 * per element; conversions such as utf8ToGbk() chain two steps through it. UTF-8 and UTF-16 are
 * handled by arithmetic here, while non-ASCII GBK goes through iconv one character at a time, so a
 * bad character costs a replacement and not the rest of the text. The iconv descriptors belong to
 * the calling thread and are reached through threadConverters(). The field functions copy code
 * units to and from fixed arrays.
 */
#include "text/text.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace plat::text {
namespace {

// GBK has lead bytes 0x81-0xFE followed by one trail byte 0x40-0xFE (not 0x7F).
bool isGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool isGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// iconv descriptors are not thread-safe, so each thread keeps its own pair.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        // iconv_open reports failure as -1, not null; such a value must not be closed, and
        // convert() refuses to use it.
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    // A copy would close the same descriptor twice.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts one piece; returns false when iconv refuses it.
    bool convert(const char* in, std::size_t inLen, std::string& out) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
        // An earlier call may have stopped on an error, so the descriptor is put back to its
        // initial state first.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[64];
        char* src = const_cast<char*>(in);
        std::size_t left = inLen;
        std::string result;
        while (left > 0) {
            char* dst = buffer;
            std::size_t room = sizeof buffer;
            std::size_t rc = iconv(cd_, &src, &left, &dst, &room);
            result.append(buffer, dst - buffer);
            // E2BIG only means the 64-byte buffer is full: what was converted is already saved,
            // and the loop goes on with the input left.
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
        }
        // `out` is touched only after the whole piece succeeds, so a caller can append its own
        // replacement after a failure.
        out += result;
        return true;
    }

private:
    iconv_t cd_;
};

// A thread's pair lives until the thread ends. At process exit the main
// thread's pair is gone before static objects are destroyed, and their
// destructors may still convert (a manager logging a name): such late calls
// get a pair of their own that lives as long as the process.
struct ThreadConverters {
    Converter toUcs4{"UTF-32LE", "GBK"};
    Converter fromUcs4{"GBK", "UTF-32LE"};
    // Set while the pair is being torn down, so that later calls on this thread do not touch
    // destroyed converters.
    ~ThreadConverters() { ended = true; }
    static thread_local bool ended;  // trivially destructible: readable to the end
};
thread_local bool ThreadConverters::ended = false;

ThreadConverters& threadConverters() {
    if (ThreadConverters::ended) {
        // Only a thread whose own pair is gone gets here: the main thread
        // running exit-time destructors.
        static ThreadConverters* const late = new ThreadConverters;  // never destroyed
        return *late;
    }
    thread_local ThreadConverters converters;
    return converters;
}

Converter& gbkToUcs4() { return threadConverters().toUcs4; }
Converter& ucs4ToGbk() { return threadConverters().fromUcs4; }

// Expects a code point already passed through sanitize(), as it makes no check itself. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t sanitize(char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

// Decodes one UTF-8 sequence at s[i], advancing i; malformed input gives U+FFFD
// and consumes one byte.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
    unsigned char c = s[i];
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length; a lower result is an overlong form.
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, cp = c & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // A sequence cut off by the end of the text gives up only its first byte here; the bytes after
    // it are then decoded on their own.
    if (i + extra >= s.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        unsigned char t = s[i + k];
        if ((t & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
    // The index passes the whole sequence before the value is judged, so the overlong C0 80 or the
    // surrogate ED A0 80 gives one U+FFFD, not one per byte.
    i += extra + 1;
    if (cp < min) return kReplacement;
    return sanitize(cp);
}

// Decodes one UTF-16 code point at s[i]; a lone surrogate gives U+FFFD.
char32_t decodeUtf16(std::u16string_view s, std::size_t& i) {
    char16_t u = s[i++];
    if (u >= 0xD800 && u <= 0xDBFF) {
        if (i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[i]) - 0xDC00);
            ++i;
            return cp;
        }
        // Only the lone unit is consumed; the one after it is decoded afresh.
        return kReplacement;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) return kReplacement;
    return u;
}

void appendUtf16(std::u16string& out, char32_t cp) {
    cp = sanitize(cp);
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

}  // namespace

std::wstring fromGbk(std::string_view gbk) {
    std::wstring out;
    out.reserve(gbk.size());
    std::size_t i = 0;
    while (i < gbk.size()) {
        unsigned char c = gbk[i];
        if (c < 0x80) {
            out += static_cast<wchar_t>(c);
            ++i;
            continue;
        }
        // A lead byte without a proper trail counts as one byte, so the byte after it is read
        // again as a character of its own. A well-formed pair that iconv refuses is consumed whole
        // and gives one U+FFFD.
        std::size_t len = (isGbkLead(c) && i + 1 < gbk.size() && isGbkTrail(gbk[i + 1])) ? 2 : 1;
        std::string ucs4;
        if (len == 2 && gbkToUcs4().convert(gbk.data() + i, 2, ucs4) && ucs4.size() == 4) {
            // The bytes are joined low first to match UTF-32LE on any host; the unsigned casts
            // keep bytes from 0x80 up from being sign-extended.
            char32_t cp = static_cast<unsigned char>(ucs4[0]) | (static_cast<unsigned char>(ucs4[1]) << 8) |
                          (static_cast<unsigned char>(ucs4[2]) << 16) |
                          (static_cast<char32_t>(static_cast<unsigned char>(ucs4[3])) << 24);
            out += static_cast<wchar_t>(cp);
        } else if (len == 1 && c == 0x80) {
            out += static_cast<wchar_t>(0x20AC);  // code page 936 maps 0x80 to the euro sign
        } else {
            out += kReplacement;
        }
        i += len;
    }
    return out;
}

std::string toGbk(std::wstring_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (wchar_t w : text) {
        char32_t cp = static_cast<char32_t>(w);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        // Laid out low byte first, as the UTF-32LE side of the converter expects.
        char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                      static_cast<char>((cp >> 16) & 0xFF), static_cast<char>((cp >> 24) & 0xFF)};
        if (!ucs4ToGbk().convert(in, 4, out)) out += '?';
    }
    return out;
}

std::wstring fromUtf8(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) out += static_cast<wchar_t>(decodeUtf8(utf8, i));
    return out;
}

std::string toUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (wchar_t w : text) appendUtf8(out, sanitize(static_cast<char32_t>(w)));
    return out;
}

std::wstring fromUtf16(std::u16string_view utf16) {
    std::wstring out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size();) out += static_cast<wchar_t>(decodeUtf16(utf16, i));
    return out;
}

std::u16string toUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text) appendUtf16(out, static_cast<char32_t>(w));
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) { return toUtf8(fromUtf16(utf16)); }
std::u16string utf8ToUtf16(std::string_view utf8) { return toUtf16(fromUtf8(utf8)); }
std::string gbkToUtf8(std::string_view gbk) { return toUtf8(fromGbk(gbk)); }
std::string utf8ToGbk(std::string_view utf8) { return toGbk(fromUtf8(utf8)); }

// Stricter than fromGbk(): a single 0x80, which that function reads as the euro sign, is not valid
// here. Empty text is valid.
bool isValidGbk(std::string_view gbk) {
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        unsigned char c = gbk[i];
        if (c < 0x80) continue;
        if (!isGbkLead(c) || i + 1 >= gbk.size() || !isGbkTrail(gbk[i + 1])) return false;
        std::string ucs4;
        if (!gbkToUcs4().convert(gbk.data() + i, 2, ucs4)) return false;
        // Skips the trail byte; the loop's own step skips the lead.
        ++i;
    }
    return true;
}

void writeField(char16_t* field, std::size_t units, std::u16string_view text) {
    // With no room even for the NUL nothing is written, and units - 1 below would wrap around.
    if (units == 0) return;
    std::size_t n = std::min(text.size(), units - 1);
    // With 4 units and the text "ab" plus a surrogate pair, n is 3 and would end on the high half,
    // so it drops to 2. A text that fits is copied as it is, even if it ends in a lone high
    // surrogate.
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    std::size_t i = 0;
    for (; i < n; ++i) field[i] = text[i];
    for (; i < units; ++i) field[i] = 0;
}

void writeField(char16_t* field, std::size_t units, std::wstring_view text) {
    // The temporary string lives until the end of this full expression, so the view stays valid
    // during the call.
    writeField(field, units, std::u16string_view(toUtf16(text)));
}

void writeField(char* field, std::size_t bytes, std::string_view gbk) {
    if (bytes == 0) return;
    std::size_t limit = bytes - 1;
    std::size_t n = 0;
    // Walks from the start because a trail byte may have the same value as a lead byte, so a cut
    // point alone does not show where a character begins. With 4 bytes and two double-byte
    // characters, the limit is 3: the first fits, the second would end at 4, and the last two
    // bytes become zero.
    while (n < gbk.size()) {
        std::size_t len = static_cast<unsigned char>(gbk[n]) >= 0x81 && n + 1 < gbk.size() ? 2 : 1;
        if (n + len > limit) break;
        n += len;
    }
    std::size_t i = 0;
    for (; i < n; ++i) field[i] = gbk[i];
    for (; i < bytes; ++i) field[i] = 0;
}

std::u16string readField16(const char16_t* field, std::size_t units) {
    // The bound is tested before the unit is read, so a full field with no NUL is not read past
    // its end.
    std::size_t n = 0;
    while (n < units && field[n] != 0) ++n;
    return std::u16string(field, n);
}

std::wstring readFieldWide(const char16_t* field, std::size_t units) {
    return fromUtf16(readField16(field, units));
}

std::string readField(const char* field, std::size_t bytes) {
    std::size_t n = 0;
    while (n < bytes && field[n] != 0) ++n;
    return std::string(field, n);
}

}  // namespace plat::text
