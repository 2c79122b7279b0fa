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

bool startsWith(const char* p, const char* word, bool ignoreCase = false) {
    for (; *word; ++p, ++word) {
        const auto a = static_cast<unsigned char>(*p);
        const auto b = static_cast<unsigned char>(*word);
        if (a == '\0' || (ignoreCase ? std::tolower(a) != std::tolower(b) : a != b)) return false;
    }
    return true;
}

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Just past the first `end` from `p` on; the text's end when there is none.
const char* past(const char* p, const char* end) {
    const char* found = std::strstr(p, end);
    return found ? found + std::strlen(end) : p + std::strlen(p);
}

// At the end of an element's start tag, steps past it and counts the level
// it opens ('>'), or none for an empty element ("/>"); false elsewhere.
bool endOfStartTag(const char*& p, int& depth) {
    if (*p == '>') {
        ++p;
        ++depth;
        return true;
    }
    if (!startsWith(p, "/>")) return false;
    p += 2;
    return true;
}

// The two depth counts below follow a reader through text it reads without
// an error, token by token as it reads them, without recursion. A reader
// stops at its first error; the counts read on as the text comes, which can
// only find more depth than the reader reached, never less.

// TinyXML steps through text and quoted values a character at a time: a
// UTF-8 character by its lead byte's length, a character reference
// ("&#...;") to its ';', so that either may take a '<' or a quote along.
// Names, comments, CDATA and unknown tags it reads byte by byte.
int tinyXmlDepth(const char* p, bool utf8) {
    const auto step = [&] {
        const auto lead = static_cast<unsigned char>(*p);
        if (utf8 && lead >= 0xC2 && lead <= 0xF4)
            p += lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        else if (p[0] == '&' && p[1] == '#' && p[2] != '\0')
            p = past(p + 2, ";");
        else
            ++p;
    };
    const auto quoted = [&] {
        const char quote = *p++;
        while (*p != '\0' && *p != quote) step();
        if (*p != '\0') ++p;
    };
    // Also the byte order marks that UTF-8 text may hold.
    const auto skipSpace = [&] {
        for (;;) {
            if (utf8 && (startsWith(p, "\xEF\xBB\xBF") || startsWith(p, "\xEF\xBF\xBE") ||
                         startsWith(p, "\xEF\xBF\xBF")))
                p += 3;
            else if (*p != '\0' && isSpace(*p))
                ++p;
            else
                return;
        }
    };
    int depth = 0, deepest = 0;
    while (*p != '\0' && deepest <= kMaxDepth) {
        const auto next = static_cast<unsigned char>(p[1]);
        if (*p != '<') {
            step();
        } else if (startsWith(p, "<?xml", true)) {
            // A declaration reads its version, encoding and standalone as
            // attributes, and steps over any other word.
            for (p += 5; *p != '\0' && *p != '>';) {
                skipSpace();
                if (startsWith(p, "version", true) || startsWith(p, "encoding", true) ||
                    startsWith(p, "standalone", true)) {
                    while (*p != '\0' && *p != '=' && *p != '>' && !isSpace(*p)) ++p;
                    skipSpace();
                    if (*p != '=') continue;
                    ++p;
                    skipSpace();
                    if (*p == '"' || *p == '\'')
                        quoted();
                    else
                        while (*p != '\0' && *p != '/' && *p != '>' && !isSpace(*p)) ++p;
                } else {
                    while (*p != '\0' && *p != '>' && !isSpace(*p)) ++p;
                }
            }
            if (*p != '\0') ++p;
        } else if (startsWith(p, "<!--")) {
            p = past(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = past(p + 9, "]]>");
        } else if (next == '/') {
            // Inside an element its end tag; outside, an unknown tag.
            if (depth > 0) --depth;
            p = past(p, ">");
        } else if (next >= 127 || std::isalpha(next) != 0 || next == '_') {
            deepest = std::max(deepest, depth + 1);
            for (++p; *p != '\0' && !endOfStartTag(p, depth);) {
                if (*p == '"' || *p == '\'')
                    quoted();
                else
                    ++p;
            }
        } else {
            // An unknown tag ("<!...", "<?...", "<1"), to its first '>'.
            p = past(p, ">");
        }
    }
    return deepest;
}

// Boost.PropertyTree's XML reader (RapidXML) reads byte by byte. An element
// is '<' and a name of any characters but spaces, '/', '>' and '?'; its
// attributes are names, '=' and quoted values; instructions and the
// declaration run to "?>", comments and CDATA to their ends, a DOCTYPE to
// its '>' outside brackets, other "<!" tags to their first '>'.
int propertyTreeDepth(const char* p) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const auto skipSpace = [&] {
        while (space(*p)) ++p;
    };
    const auto name = [&](const char* stops) {
        const char* start = p;
        while (*p != '\0' && !space(*p) && std::strchr(stops, *p) == nullptr) ++p;
        return p != start;
    };
    if (startsWith(p, "\xEF\xBB\xBF")) p += 3;
    int depth = 0, deepest = 0;
    while (*p != '\0' && deepest <= kMaxDepth) {
        if (*p != '<') {
            ++p;
        } else if (p[1] == '?') {
            p = past(p + 2, "?>");
        } else if (startsWith(p, "<!--")) {
            p = past(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = past(p + 9, "]]>");
        } else if (startsWith(p, "<!DOCTYPE") && space(p[9])) {
            for (p += 10; *p != '\0' && *p != '>';)
                if (*p++ == '[')
                    for (int brackets = 1; *p != '\0' && brackets > 0; ++p)
                        brackets += (*p == '[') - (*p == ']');
            if (*p != '\0') ++p;
        } else if (p[1] == '!') {
            p = past(p + 2, ">");
        } else if (p[1] == '/') {
            if (depth > 0) --depth;
            p = past(p + 2, ">");
        } else {
            ++p;
            if (!name("/>?")) continue;
            deepest = std::max(deepest, depth + 1);
            for (skipSpace(); !endOfStartTag(p, depth); skipSpace()) {
                if (!name("/<>=?!")) break;
                skipSpace();
                if (*p != '=') break;
                ++p;
                skipSpace();
                if (*p != '"' && *p != '\'') break;
                const char quote[] = {*p, '\0'};
                p = past(p + 1, quote);
            }
        }
    }
    return deepest;
}

// The encoding TinyXML is to read `text` in. TinyXML left to find it would
// read up to the first declaration byte by byte and the rest as that
// declaration says; settled here once, the depth count and TinyXML step
// through the text alike from its first byte.
TiXmlEncoding settledEncoding(const char* text, TiXmlEncoding asked) {
    if (asked != TIXML_ENCODING_UNKNOWN) return asked;
    if (startsWith(text, "\xEF\xBB\xBF")) return TIXML_ENCODING_UTF8;
    while (isSpace(*text)) ++text;
    if (!startsWith(text, "<?xml", true)) return TIXML_ENCODING_LEGACY;
    std::string declaration(text, std::strcspn(text, ">"));
    std::transform(declaration.begin(), declaration.end(), declaration.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    const std::size_t key = declaration.find("encoding");
    const std::size_t quote = declaration.find_first_of("\"'", key);
    if (key == std::string::npos || quote == std::string::npos) return TIXML_ENCODING_UTF8;
    const std::string name =
        declaration.substr(quote + 1, declaration.find(declaration[quote], quote + 1) - quote - 1);
    return name.empty() || name == "utf-8" || name == "utf8" ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
}

std::string tooDeep() {
    return "elements nested deeper than " + std::to_string(kMaxDepth) + " levels; not read";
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
    if (tinyXmlDepth(padded.c_str(), settled == TIXML_ENCODING_UTF8) > kMaxDepth) {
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
    if (propertyTreeDepth(bytes.c_str()) <= kMaxDepth) return {};
    return std::string(source) + ": " + tooDeep();
}

std::string errorText(const TiXmlDocument& doc) {
    if (!doc.Error()) return {};
    std::string reason;
    if (doc.ErrorId() == kTooDeep) {
        reason = tooDeep();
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
