#include "text/xml_text.h"

#include <fstream>
#include <iterator>
#include <string>

namespace plat::xml {

namespace {

// The longest step TinyXML takes from a lead byte is four bytes; from the
// text's last byte it lands at most three past the end.
constexpr std::size_t kEndPadding = 4;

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

}  // namespace

bool parse(TiXmlDocument& doc, std::string_view text, TiXmlEncoding encoding) {
    std::string padded(text.substr(0, text.find('\0')));
    padded.append(kEndPadding, '\0');
    doc.Parse(padded.c_str(), nullptr, encoding);
    return !doc.Error();
}

bool loadFile(TiXmlDocument& doc, const std::filesystem::path& file, TiXmlEncoding encoding) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    return parse(doc, normalizedNewlines(bytes), encoding);
}

}  // namespace plat::xml
