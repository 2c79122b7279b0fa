/*
 * Keeps one table of display texts for the whole process: a load replaces its contents from an XML
 * file, and lookups then read it by id.
 */
#include "core/skin_texts.h"

#include <map>

#include "core/xml_file.h"
#include "text/text.h"

namespace ui {
namespace {

// Built on the first call, so it exists whichever function is used first.
std::map<std::wstring, std::wstring>& textTable() {
    static std::map<std::wstring, std::wstring> table;
    return table;
}

}  // namespace

int LoadSkinTexts(const std::wstring& fileName, const std::filesystem::path& folder) {
    auto& table = textTable();
    table.clear();
    if (fileName.empty() || folder.empty()) return 0;
    auto doc = imcore::readXmlFile(folder, std::filesystem::path(plat::text::toUtf8(fileName)), "text", "Texts");
    if (!doc) return 0;
    for (const TiXmlElement* text = doc->RootElement()->FirstChildElement("Text");
         text != nullptr; text = text->NextSiblingElement("Text")) {
        // `emplace` leaves an existing entry alone, which is what lets the first text of an id
        // win.
        table.emplace(imcore::attributeText(*text, "id"), imcore::attributeText(*text, "content"));
    }
    return 1;
}

std::wstring GetSkinText(const std::wstring& id) {
    const auto& table = textTable();
    // A lookup with `find` adds no entry for an unknown id, so reading leaves the table unchanged.
    auto it = table.find(id);
    return it == table.end() ? std::wstring() : it->second;
}

}  // namespace ui
