/*
 * Turns an XML list into a map from section key to categories and answers which items a given set
 * name gets. Loading reads the whole file into memory, parses it and walks the sections, their
 * "category" children and the leaves below those. The lookup works on the finished map and touches
 * no file. Loading again into a filled map adds new keys but replaces none, so a changed file
 * needs an empty map.
 */
#include "inspect_config.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <tinyxml.h>

#include "qvutility.h"
#include "text/xml_text.h"
#include "ui/soft_check.h"

namespace {

// Drops empty parts, so "1,,2" gives "1" and "2" and an empty text gives nothing. Blanks are not
// trimmed, and contains compares whole strings.
void splitSets(const std::wstring& text, std::vector<std::wstring>& out) {
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t comma = text.find(L',', pos);
        const std::wstring part = text.substr(pos, comma == std::wstring::npos ? std::wstring::npos : comma - pos);
        if (!part.empty()) out.push_back(part);
        if (comma == std::wstring::npos) break;
        pos = comma + 1;
    }
}

// Items are the elements without child elements, at any depth; an element's
// "id" must come before its "name".
void readItems(const TiXmlElement& element, stInspectCategory& category) {
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        // An element with children passes on only what its descendants hold; its own attributes
        // are not read.
        if (child->FirstChildElement() != nullptr) {
            readItems(*child, category);
            continue;
        }
        // Starts empty for each leaf, so an id cannot carry over to the next element. A leaf
        // without a "name" may still add sets but yields no item.
        std::wstring id;
        for (const TiXmlAttribute* a = child->FirstAttribute(); a; a = a->Next()) {
            const std::string name = a->Name();
            const std::wstring value = string2wstring(a->Value());
            if (name == "set")
                splitSets(value, category.sets);
            else if (name == "id")
                id = value;
            else if (name == "name")
                category.items.push_back({id, value});
        }
    }
}

bool contains(const std::vector<std::wstring>& sets, const std::wstring& word) {
    return std::find(sets.begin(), sets.end(), word) != sets.end();
}

}  // namespace

void load_InspectConfig(const std::filesystem::path& path, InspectConfig& config) {
    if (path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TiXmlDocument doc;
    if (!plat::xml::parse(doc, bytes, path.string(), TIXML_ENCODING_LEGACY)) {
        plat::softFailure("inspect list", plat::xml::errorText(doc));
        return;
    }
    if (doc.RootElement() == nullptr) return;
    // Sections before the first "type" are stored under the empty key, which get_InspectItems
    // refuses to look up.
    std::wstring key;
    for (const TiXmlElement* section = doc.RootElement()->FirstChildElement(); section;
         section = section->NextSiblingElement()) {
        // A section without a leading "type" keeps the key of the one before it.
        const TiXmlAttribute* first = section->FirstAttribute();
        if (first != nullptr && std::string(first->Name()) == "type") key = string2wstring(first->Value());
        std::vector<stInspectCategory> categories;
        for (const TiXmlElement* category = section->FirstChildElement("category"); category;
             category = category->NextSiblingElement("category")) {
            stInspectCategory c;
            readItems(*category, c);
            categories.push_back(std::move(c));
        }
        // Of two sections with one key, including a section that inherited it, only the first is
        // kept.
        config.emplace(key, std::move(categories));
    }
}

int get_InspectItems(const InspectConfig& config, const std::wstring& key, const std::wstring& set,
                     std::vector<stInspectItem>& items) {
    if (key.empty() || config.empty()) return 0;
    const auto section = config.find(key);
    if (section == config.end() || section->second.empty()) return 0;
    // The first matching category wins even with an empty item list, which then empties the
    // caller's vector. The returns of a plain 0 leave that vector as it was.
    for (const auto& category : section->second) {
        if (contains(category.sets, set)) {
            items = category.items;
            return static_cast<int>(items.size());
        }
    }
    const auto& last = section->second.back();
    if (!contains(last.sets, L"default")) return 0;
    items = last.items;
    return static_cast<int>(items.size());
}
