/*
 * Reads a whole XML file into memory, parses it as UTF-8 and hands the document to the caller, who
 * owns it; failures are logged to stderr and give null.
 */
#include "core/xml_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "text/text.h"
#include "text/xml_text.h"

namespace imcore {

std::unique_ptr<TiXmlDocument> readXmlFile(const std::filesystem::path& folder,
                                           const std::filesystem::path& fileName,
                                           const char* description, const char* category) {
    const std::filesystem::path path = folder / fileName;
    // Binary mode passes the bytes to the parser unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "[%s] cannot open %s file %s\n", category, description,
                     path.c_str());
        return nullptr;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto doc = std::make_unique<TiXmlDocument>();
    // A document without a root element counts as a failure, so callers may use RootElement of a
    // returned document without a null check.
    if (!plat::xml::parse(*doc, bytes.str(), path.string(), TIXML_ENCODING_UTF8) || doc->RootElement() == nullptr) {
        std::fprintf(stderr, "[%s] cannot parse %s file %s\n", category, description,
                     plat::xml::errorText(*doc).c_str());
        return nullptr;
    }
    return doc;
}

// A missing attribute and an empty one give the same result.
std::wstring attributeText(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? plat::text::fromUtf8(value) : std::wstring();
}

}  // namespace imcore
