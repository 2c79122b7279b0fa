/*
 * Keeps a table of editions by title, filled from an XML file, together with the title of the
 * current one. Only that title is stored, so the logo and tab are looked up in the map at each
 * call. SetCommandId ties a command number to an index in map order, and SelectByCommandId turns
 * the number back into the current title. A load can shift the indexes and replaces entries of the
 * same title, so the numbers have to be set after loading.
 */
#include "specifically_edition.h"

#include <cstdlib>
#include <filesystem>
#include <iterator>

#include <tinyxml.h>

#include "qvutility.h"
#include "text/xml_text.h"
#include "ui/soft_check.h"

namespace {

// The text of the first child element of that name; empty when missing.
std::string editionField(TiXmlElement* section, const char* name) {
    TiXmlElement* e = section->FirstChildElement(name);
    const char* text = e ? e->GetText() : nullptr;
    return text ? std::string(text) : std::string();
}

}  // namespace

SpecificallyEdition& SpecificallyEdition::GetInstance() {
    // Allocated and not deleted, so the table can still be used while other static objects are
    // destroyed at exit.
    static SpecificallyEdition* table = new SpecificallyEdition;
    return *table;
}

void SpecificallyEdition::Reset() {
    sections_.clear();
    current_.clear();
}

int SpecificallyEdition::Load(const std::string& fileName) {
    return LoadPath((std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / fileName).string());
}

int SpecificallyEdition::LoadPath(const std::string& path) {
    try {
        TiXmlDocument doc;
        // The legacy encoding keeps TinyXML from reading the GBK bytes as UTF-8.
        if (!plat::xml::loadFile(doc, path, TIXML_ENCODING_LEGACY)) {
            // A missing file is no fault (none installed, none downloaded yet).
            if (doc.ErrorId() != TiXmlBase::TIXML_ERROR_OPENING_FILE)
                plat::softFailure("edition list", plat::xml::errorText(doc));
            return 0;
        }
        TiXmlHandle root = TiXmlHandle(&doc).FirstChildElement("sections");
        // The file's choice is not checked against the sections; if none has that title, Current
        // returns null and the logo and tab read as empty.
        if (TiXmlElement* sel = root.FirstChildElement("sel").ToElement(); sel && sel->GetText())
            current_ = sel->GetText();
        for (TiXmlElement* s = root.FirstChildElement("section").ToElement(); s; s = s->NextSiblingElement("section")) {
            EditionSection section;
            section.title = editionField(s, "title");
            // A missing number reads as 0 (atoi rules otherwise).
            section.productId = std::atoi(editionField(s, "productId").c_str());
            section.logo = editionField(s, "logo");
            section.tab = editionField(s, "tab");
            section.page = editionField(s, "page");
            if (section.title.empty() || section.tab.empty() || section.page.empty()) continue;
            // emplace leaves an existing key alone, so the old entry goes first: of two sections
            // with one title the later counts.
            sections_.erase(section.title);
            // Without a choice the first accepted section in file order becomes current, which
            // need not be index 0 of the sorted map.
            if (current_.empty()) current_ = section.title;
            const std::string title = section.title;
            sections_.emplace(title, std::move(section));
        }
    } catch (...) {
        return 0;
    }
    return GetCount();
}

int SpecificallyEdition::GetProductId(const std::string& key) const {
    if (key.empty() || sections_.empty()) return 1;
    const auto it = sections_.find(key);
    return it == sections_.end() ? 1 : it->second.productId;
}

std::string SpecificallyEdition::GetTitle(int index) const {
    if (index < 0 || index >= GetCount()) return {};
    return std::next(sections_.begin(), index)->first;
}

const EditionSection* SpecificallyEdition::Current() const {
    const auto it = sections_.find(current_);
    return it == sections_.end() ? nullptr : &it->second;
}

std::string SpecificallyEdition::GetLogo() const {
    const EditionSection* s = Current();
    return s ? s->logo : std::string();
}

std::string SpecificallyEdition::GetTab() const {
    const EditionSection* s = Current();
    return s ? s->tab : std::string();
}

void SpecificallyEdition::SetCommandId(int index, int commandId) {
    if (index < 0 || index >= GetCount()) return;
    std::next(sections_.begin(), index)->second.commandId = commandId;
}

bool SpecificallyEdition::SelectByCommandId(int commandId) {
    for (const auto& [title, section] : sections_) {
        if (section.commandId != commandId) continue;
        current_ = title;
        return true;
    }
    return false;
}
