/*
 * Wraps a TinyXML document so that callers can walk it with wide strings. LoadFile reads the bytes
 * and passes them to LoadXml, which parses them; Root then gives the node from which the others
 * are reached.
 */
#include "core/xml_document.h"

#include <fstream>
#include <sstream>

#include <tinyxml.h>

#include "text/text.h"
#include "text/xml_text.h"

namespace utils {

std::wstring CXmlNode::GetName() const { return node_ ? plat::text::fromUtf8(node_->Value()) : std::wstring(); }

std::wstring CXmlNode::GetText() const {
    // ToElement is null for comments and text nodes, so these have no text here.
    const TiXmlElement* element = node_ ? node_->ToElement() : nullptr;
    const char* text = element ? element->GetText() : nullptr;
    return text ? plat::text::fromUtf8(text) : std::wstring();
}

CXmlNode CXmlNode::FindChild(const std::string& name) const {
    return CXmlNode(node_ ? node_->FirstChild(name.c_str()) : nullptr);
}

// Without a name filter, comments and text nodes are visited as well as elements.
CXmlNode CXmlNode::FirstChild() const { return CXmlNode(node_ ? node_->FirstChild() : nullptr); }

CXmlNode CXmlNode::NextSibling() const { return CXmlNode(node_ ? node_->NextSibling() : nullptr); }

std::wstring CXmlNode::GetAttribute(const std::string& name, const std::wstring& fallback) const {
    const TiXmlElement* element = node_ ? node_->ToElement() : nullptr;
    const char* value = element ? element->Attribute(name.c_str()) : nullptr;
    return value ? plat::text::fromUtf8(value) : fallback;
}

// Defined here because the unique_ptr member needs the complete TiXmlDocument type to delete it.
CXmlDocument::CXmlDocument() = default;
CXmlDocument::~CXmlDocument() = default;

void CXmlDocument::LoadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CXmlException("Open File Error");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    LoadXml(bytes.str(), path.string());
}

void CXmlDocument::LoadXml(const std::string& utf8, std::string_view source) {
    // Parsed into a local document first: a throw leaves the earlier document and its nodes
    // usable, while success destroys it and invalidates them.
    auto doc = std::make_unique<TiXmlDocument>();
    if (!plat::xml::parse(*doc, utf8, source, TIXML_ENCODING_UTF8))
        throw CXmlException("Parse Error: " + plat::xml::errorText(*doc));
    if (doc->RootElement() == nullptr) throw CXmlException("Parse Error");
    doc_ = std::move(doc);
}

CXmlNode CXmlDocument::Root() const { return CXmlNode(doc_ ? doc_->RootElement() : nullptr); }

}  // namespace utils
