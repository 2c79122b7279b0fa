#pragma once
// The IM windows' XML reading: a whole document from a file, walked node by
// node. Attributes and texts are UTF-8 in the file and wide here.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

class TiXmlDocument;
class TiXmlNode;

namespace utils {

class CXmlException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A node of a loaded document (valid while the document lives); a null
// node answers every question with nothing.
class CXmlNode {
public:
    CXmlNode() = default;
    explicit CXmlNode(const TiXmlNode* node) : node_(node) {}

    explicit operator bool() const { return node_ != nullptr; }
    std::wstring GetName() const;
    // The text of an element's first text child; empty when none.
    std::wstring GetText() const;
    CXmlNode FindChild(const std::string& name) const;
    CXmlNode FirstChild() const;
    CXmlNode NextSibling() const;
    // The attribute's value; `fallback` when the node has no such attribute.
    std::wstring GetAttribute(const std::string& name, const std::wstring& fallback = {}) const;

private:
    const TiXmlNode* node_ = nullptr;
};

class CXmlDocument {
public:
    CXmlDocument();
    ~CXmlDocument();
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // Throws CXmlException "Open File Error" when the file cannot be read,
    // "Parse Error" when it is no XML (followed by the file and the reason
    // when it does not read, as a document nested too deep).
    void LoadFile(const std::filesystem::path& path);
    // The same for a document in a text (a web reply); "Parse Error", with
    // `source` naming the text's sender in the reason.
    void LoadXml(const std::string& utf8, std::string_view source = "XML reply");
    // The root element; a null node before a load.
    CXmlNode Root() const;

private:
    std::unique_ptr<TiXmlDocument> doc_;
};

}  // namespace utils
