#include "brokerage_list.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <unistd.h>

#include <tinyxml.h>

#include "system/atomic_file.h"
#include "text/xml_text.h"
#include "ui/soft_check.h"

namespace {

// The text of the first child element `name` of `parent`; empty when the
// element is missing or has no text.
std::string brokersChildText(TiXmlHandle parent, const char* name) {
    const TiXmlElement* element = parent.FirstChildElement(name).ToElement();
    const char* text = element ? element->GetText() : nullptr;
    return text ? text : std::string();
}

void brokersAppendTextElement(TiXmlElement& parent, const char* name, const std::string& text) {
    auto* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(text.c_str()));
    parent.LinkEndChild(element);
}

// Writes `bytes` to a temporary file beside `path`, flushed to disk, and
// renames it over `path`: a reader sees the old file or the new one, never
// a part.
bool brokersReplaceFile(const std::string& path, const std::string& bytes) {
    return plat::sys::writeFileAtomically(path, bytes);
}

}  // namespace

bool CBrokerageList::Load(const std::string& path) {
    try {
        TiXmlDocument document;
        if (!plat::xml::loadFile(document, path, TIXML_ENCODING_LEGACY)) {
            // A missing file is no fault (none installed, none downloaded yet).
            if (document.ErrorId() != TiXmlBase::TIXML_ERROR_OPENING_FILE)
                plat::softFailure("broker list", plat::xml::errorText(document));
            return false;
        }
        TiXmlHandle root = TiXmlHandle(&document).FirstChildElement("brokerage");
        const TiXmlElement* sel = root.FirstChildElement("sel").ToElement();
        if (sel && sel->GetText()) selected_ = sel->GetText();
        // Every element after the first item counts as a channel, whatever
        // its name: files written by hand keep their entries.
        for (TiXmlElement* item = root.FirstChildElement("item").ToElement(); item;
             item = item->NextSiblingElement()) {
            TiXmlHandle h(item);
            Add(brokersChildText(h, "name"), brokersChildText(h, "version"), brokersChildText(h, "exepath"));
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool CBrokerageList::Save(const std::string& path) const {
    std::string bytes;
    try {
        TiXmlDocument document;
        document.LinkEndChild(new TiXmlDeclaration("1.0", "gb2312", ""));
        auto* root = new TiXmlElement("brokerage");
        document.LinkEndChild(root);
        brokersAppendTextElement(*root, "sel", selected_);
        for (const auto& [key, item] : channels_) {
            auto* element = new TiXmlElement("item");
            brokersAppendTextElement(*element, "name", item.name);
            brokersAppendTextElement(*element, "version", item.version);
            brokersAppendTextElement(*element, "exepath", item.exepath);
            root->LinkEndChild(element);
        }
        TiXmlPrinter printer;
        printer.SetIndent("\t");
        document.Accept(&printer);
        bytes = printer.Str();
    } catch (...) {
        return false;
    }
    return brokersReplaceFile(path, bytes);
}

bool CBrokerageList::Add(const std::string& name, const std::string& version, const std::string& exepath) {
    if (name.empty() || exepath.empty()) return false;
    channels_[name] = BrokerageItem{name, version, exepath};
    return true;
}

bool CBrokerageList::Remove(const std::string& name) {
    channels_.erase(name);
    return true;
}

std::string CBrokerageList::GetNameAt(int index) const {
    if (index < 0 || index >= GetCount()) return {};
    auto it = channels_.begin();
    std::advance(it, index);
    return it->first;
}

std::string CBrokerageList::GetName(const std::string& name) const {
    return channels_.count(name) ? name : std::string();
}

std::string CBrokerageList::GetVersion(const std::string& name) const {
    const auto it = channels_.find(name);
    return it == channels_.end() ? std::string() : it->second.version;
}

std::string CBrokerageList::GetExePath(const std::string& name) const {
    const auto it = channels_.find(name);
    return it == channels_.end() ? std::string() : it->second.exepath;
}
