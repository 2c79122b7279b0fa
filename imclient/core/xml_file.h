#pragma once
// The client's XML file reader: one UTF-8 document from a folder and a file
// name. Internal to imclient_core (it exposes TinyXML).

#include <filesystem>
#include <memory>
#include <string>

#include <tinyxml.h>

namespace imcore {

// Null when the file cannot be opened or parsed; `description` and
// `category` only label the log line that says why.
std::unique_ptr<TiXmlDocument> readXmlFile(const std::filesystem::path& folder,
                                           const std::filesystem::path& fileName,
                                           const char* description, const char* category);

// The attribute as wide text (UTF-8 in the file); empty when missing.
std::wstring attributeText(const TiXmlElement& element, const char* name);

}  // namespace imcore
