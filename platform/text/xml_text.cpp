#include "text/xml_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace plat::xml {

namespace {

// The longest step TinyXML takes from a lead byte is four bytes; from the
// text's last byte it lands at most three past the end.
constexpr std::size_t kEndPadding = 4;

// Marks a document refused for its depth: TinyXML itself never sets this
// error when it reads from memory (only its stream reading does).
constexpr int kTooDeep = TiXmlBase::TIXML_ERROR;

std::string normalizedNewlines(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') {
            out += bytes[i];
            continue;
        }
        out += '\n';
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    }
    return out;
}

bool startsWith(const char* p, const char* word, bool ignoreCase) {
    for (; *word; ++p, ++word) {
        if (*p == '\0') return false;
        const auto a = static_cast<unsigned char>(*p);
        const auto b = static_cast<unsigned char>(*word);
        if (ignoreCase ? std::tolower(a) != std::tolower(b) : a != b) return false;
    }
    return true;
}

// The nesting depth as TinyXML reaches it, found without recursion by
// stepping through the text exactly as TinyXML's reader steps: where it
// reads a character (text, quoted values) by its UTF-8 length, where byte by
// byte (names, comments, CDATA, unknown tags), which '<' it takes for an
// element and which "</" for the end of one. Where TinyXML would stop at an
// error the count stops too: nothing after it is read.
class DepthScan {
public:
    DepthScan(const char* text, bool utf8, int limit) : p_(text), utf8_(utf8), limit_(limit) {}

    int run() {
        while (deepest_ <= limit_) {
            skipSpace();
            if (*p_ == '\0') break;
            if (*p_ != '<') {
                // Text belongs to an element; the document holds only nodes.
                if (depth_ == 0 || !skipText()) break;
                continue;
            }
            if (!node()) break;
        }
        return deepest_;
    }

private:
    static bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    static bool isAlpha(char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 127 || std::isalpha(b) != 0;
    }
    static bool isNameChar(char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 127 || std::isalnum(b) != 0 || c == '_' || c == '-' || c == '.' || c == ':';
    }

    // One character of text or of a quoted value; false where TinyXML
    // stops. A character reference ("&#...;", "&#x...;") is read from its
    // ';' back to its '#' or to the nearest 'x', whatever lies before that:
    // "&#x</a>x41;" is one character.
    bool step() {
        const auto lead = static_cast<unsigned char>(*p_);
        if (utf8_) {
            int length = 1;
            if (lead >= 0xC2 && lead <= 0xDF)
                length = 2;
            else if (lead >= 0xE0 && lead <= 0xEF)
                length = 3;
            else if (lead >= 0xF0 && lead <= 0xF4)
                length = 4;
            if (length > 1) {
                p_ += length;
                return true;
            }
        }
        if (*p_ == '&' && p_[1] == '#' && p_[2] != '\0') {
            const bool hex = p_[2] == 'x';
            if (hex && p_[3] == '\0') return false;
            const char* end = std::strchr(p_ + (hex ? 3 : 2), ';');
            if (end == nullptr) return false;
            for (const char* q = end - 1; *q != (hex ? 'x' : '#'); --q)
                if (!(hex ? std::isxdigit(static_cast<unsigned char>(*q))
                          : std::isdigit(static_cast<unsigned char>(*q))))
                    return false;
            p_ = end + 1;
            return true;
        }
        ++p_;
        return true;
    }

    void skipSpace() {
        for (;;) {
            if (utf8_ && static_cast<unsigned char>(p_[0]) == 0xEF) {
                const auto b1 = static_cast<unsigned char>(p_[1]);
                const auto b2 = static_cast<unsigned char>(p_[2]);
                if ((b1 == 0xBB && b2 == 0xBF) || (b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF))) {
                    p_ += 3;
                    continue;
                }
            }
            if (*p_ != '\0' && isSpace(*p_)) {
                ++p_;
                continue;
            }
            return;
        }
    }

    bool skipText() {
        while (*p_ != '\0' && *p_ != '<')
            if (!step()) return false;
        return true;
    }

    // Skips past `end` read byte by byte; false when the text ends first.
    bool skipPast(const char* end) {
        const char* found = std::strstr(p_, end);
        if (found == nullptr) return false;
        p_ = found + std::strlen(end);
        return true;
    }

    bool skipName() {
        if (!(isAlpha(*p_) || *p_ == '_')) return false;
        while (*p_ != '\0' && isNameChar(*p_)) ++p_;
        return true;
    }

    // name = "value", name = 'value' or name = value; false where TinyXML
    // reports an error.
    bool attribute() {
        skipSpace();
        if (!skipName()) return false;
        skipSpace();
        if (*p_ != '=') return false;
        ++p_;
        skipSpace();
        if (*p_ == '\'' || *p_ == '"') {
            const char quote = *p_++;
            while (*p_ != '\0' && *p_ != quote)
                if (!step()) return false;
            if (*p_ == '\0') return false;
            ++p_;
            return true;
        }
        while (*p_ != '\0' && !isSpace(*p_) && *p_ != '/' && *p_ != '>') {
            if (*p_ == '\'' || *p_ == '"') return false;
            ++p_;
        }
        return true;
    }

    bool declaration() {
        p_ += 5;
        while (*p_ != '\0') {
            if (*p_ == '>') {
                ++p_;
                return true;
            }
            skipSpace();
            if (*p_ == '\0') break;
            if (startsWith(p_, "version", true) || startsWith(p_, "encoding", true) ||
                startsWith(p_, "standalone", true)) {
                if (!attribute()) return false;
            } else {
                while (*p_ != '\0' && *p_ != '>' && !isSpace(*p_)) ++p_;
            }
        }
        return false;
    }

    bool element() {
        ++p_;
        skipName();
        deepest_ = std::max(deepest_, depth_ + 1);
        for (;;) {
            skipSpace();
            if (*p_ == '\0') return false;
            if (*p_ == '/') {
                if (p_[1] != '>') return false;
                p_ += 2;
                return true;
            }
            if (*p_ == '>') {
                ++p_;
                ++depth_;
                return true;
            }
            if (!attribute()) return false;
        }
    }

    // One node starting at '<'; false where TinyXML stops reading.
    bool node() {
        if (startsWith(p_, "<?xml", true)) return declaration();
        if (startsWith(p_, "<!--", false)) return skipPast("-->");
        if (startsWith(p_, "<![CDATA[", false)) return skipPast("]]>");
        if (depth_ > 0 && startsWith(p_, "</", false)) {
            // Inside an element this can only be its end tag: TinyXML
            // stops at any other.
            --depth_;
            return skipPast(">");
        }
        if (startsWith(p_, "<!", false) || !(isAlpha(p_[1]) || p_[1] == '_')) {
            // An unknown tag, up to its first '>'.
            if (!skipPast(">")) p_ += std::strlen(p_);
            return true;
        }
        return element();
    }

    const char* p_;
    bool utf8_;
    int limit_;
    int depth_ = 0;
    int deepest_ = 0;
};

// The nesting depth as Boost.PropertyTree's XML reader (RapidXML, which
// also calls itself per level) reaches it, found the same way: byte by
// byte, an element being '<' and any character but '?', '!' or '/';
// processing instructions and the declaration run to "?>", a DOCTYPE to its
// '>' outside brackets; values must be quoted. Where that reader throws the
// count stops.
int propertyTreeDepth(const char* p, int limit) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const auto skipSpace = [&] {
        while (space(*p)) ++p;
    };
    const auto skipPast = [&](const char* end) {
        const char* found = std::strstr(p, end);
        p = found ? found + std::strlen(end) : nullptr;
        return p != nullptr;
    };
    const auto nameChar = [&](char c, bool attribute) {
        if (c == '\0' || space(c) || c == '/' || c == '>' || c == '?') return false;
        return !attribute || (c != '<' && c != '=' && c != '!');
    };
    if (startsWith(p, "\xEF\xBB\xBF", false)) p += 3;
    int depth = 0;
    int deepest = 0;
    while (deepest <= limit) {
        if (depth == 0) {
            skipSpace();
            if (*p != '<') break;  // the end, or text outside the root: thrown
        } else {
            while (*p != '\0' && *p != '<') ++p;
            if (*p == '\0') break;
        }
        if (p[1] == '?') {
            if (!skipPast("?>")) break;
        } else if (startsWith(p, "<!--", false)) {
            if (!skipPast("-->")) break;
        } else if (startsWith(p, "<![CDATA[", false)) {
            if (!skipPast("]]>")) break;
        } else if (startsWith(p, "<!DOCTYPE", false) && space(p[9])) {
            p += 10;
            while (*p != '>') {
                if (*p == '\0') return deepest;
                if (*p++ != '[') continue;
                for (int brackets = 1; brackets > 0; ++p) {
                    if (*p == '\0') return deepest;
                    if (*p == '[')
                        ++brackets;
                    else if (*p == ']')
                        --brackets;
                }
            }
            ++p;
        } else if (p[1] == '!') {
            if (!skipPast(">")) break;
        } else if (p[1] == '/') {
            if (depth == 0) break;
            --depth;
            if (!skipPast(">")) break;
        } else {
            ++p;
            if (!nameChar(*p, false)) break;
            while (nameChar(*p, false)) ++p;
            deepest = std::max(deepest, depth + 1);
            bool open = false;
            for (;;) {
                skipSpace();
                if (*p == '>') {
                    ++p;
                    open = true;
                    break;
                }
                if (*p == '/' && p[1] == '>') {
                    p += 2;
                    break;
                }
                if (!nameChar(*p, true)) return deepest;
                while (nameChar(*p, true)) ++p;
                skipSpace();
                if (*p++ != '=') return deepest;
                skipSpace();
                const char quote = *p++;
                if (quote != '"' && quote != '\'') return deepest;
                while (*p != '\0' && *p != quote) ++p;
                if (*p++ == '\0') return deepest;
            }
            if (open) ++depth;
        }
    }
    return deepest;
}

// The encoding TinyXML is to read `text` in. TinyXML left to find it would
// read up to the first declaration byte by byte and the rest as that
// declaration says; settled here once, the depth scan and TinyXML step
// through the text alike from its first byte.
TiXmlEncoding settledEncoding(const char* text, TiXmlEncoding asked) {
    if (asked != TIXML_ENCODING_UNKNOWN) return asked;
    if (startsWith(text, "\xEF\xBB\xBF", false)) return TIXML_ENCODING_UTF8;
    const char* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (!startsWith(p, "<?xml", true)) return TIXML_ENCODING_LEGACY;
    const char* end = std::strchr(p, '>');
    const std::string declaration(p, end ? end : p + std::strlen(p));
    std::string lowered(declaration);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    const std::size_t key = lowered.find("encoding");
    if (key == std::string::npos) return TIXML_ENCODING_UTF8;
    const std::size_t quote = lowered.find_first_of("\"'", key);
    if (quote == std::string::npos) return TIXML_ENCODING_UTF8;
    const std::size_t close = lowered.find(lowered[quote], quote + 1);
    const std::string name =
        lowered.substr(quote + 1, close == std::string::npos ? std::string::npos : close - quote - 1);
    return name.empty() || name == "utf-8" || name == "utf8" ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
}

}  // namespace

bool parse(TiXmlDocument& doc, std::string_view text, std::string_view source, TiXmlEncoding encoding) {
    std::string padded(text.substr(0, text.find('\0')));
    padded.append(kEndPadding, '\0');
    // TinyXML reads into a document after what it already holds.
    doc.Clear();
    doc.ClearError();
    doc.SetValue(std::string(source));
    const TiXmlEncoding settled = settledEncoding(padded.c_str(), encoding);
    if (DepthScan(padded.c_str(), settled == TIXML_ENCODING_UTF8, kMaxDepth).run() > kMaxDepth) {
        doc.SetError(kTooDeep, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    doc.Parse(padded.c_str(), nullptr, settled);
    return !doc.Error();
}

bool loadFile(TiXmlDocument& doc, const std::filesystem::path& file, TiXmlEncoding encoding) {
    const auto cannotRead = [&] {
        doc.Clear();
        doc.SetValue(file.string());
        doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) return cannotRead();
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return cannotRead();
    return parse(doc, normalizedNewlines(bytes), file.string(), encoding);
}

std::string propertyTreeRefusal(std::string_view text, std::string_view source) {
    const std::string bytes(text.substr(0, text.find('\0')));
    if (propertyTreeDepth(bytes.c_str(), kMaxDepth) <= kMaxDepth) return {};
    return std::string(source) + ": elements nested deeper than " + std::to_string(kMaxDepth) +
           " levels; not read";
}

std::string errorText(const TiXmlDocument& doc) {
    if (!doc.Error()) return {};
    std::string reason;
    if (doc.ErrorId() == kTooDeep) {
        reason = "elements nested deeper than " + std::to_string(kMaxDepth) + " levels; not read";
    } else {
        reason = doc.ErrorDesc();
        if (doc.ErrorRow() > 0)
            reason += " (line " + std::to_string(doc.ErrorRow()) + ", column " +
                      std::to_string(doc.ErrorCol()) + ")";
    }
    const std::string source = doc.Value();
    return source.empty() ? reason : source + ": " + reason;
}

}  // namespace plat::xml
