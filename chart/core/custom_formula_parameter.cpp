/*
 * Loads custom formula parameters from an XML file and answers lookups by group type and formula
 * name. instance creates the store and loads the installation's file once; load walks the groups,
 * parses their numbers and files each list through add_Parameters, and find reads the result.
 */
#include "custom_formula_parameter.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <tinyxml.h>

#include "qvutility.h"
#include "text/xml_text.h"
#include "ui/soft_check.h"

namespace {

// Blank-separated decimal numbers; empty parts between blanks are skipped,
// a part without leading numeric text counts 0.
std::vector<float> parseValues(const std::string& text) {
    std::vector<float> values;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t next = text.find(' ', pos);
        // Two blanks in a row give an empty part here, so "5  10" yields two values, while "5 x"
        // yields 5 and 0.
        const std::string part = text.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        if (!part.empty()) values.push_back(static_cast<float>(std::strtod(part.c_str(), nullptr)));
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    return values;
}

int parseType(const TiXmlElement& group) {
    const TiXmlElement* type = group.FirstChildElement("Type");
    // A missing, empty or non-numeric Type gives -1, and such groups are filed together under that
    // key. Text after leading digits is ignored, so "12a" counts as 12.
    if (type == nullptr || type->GetText() == nullptr) return -1;
    char* end = nullptr;
    const char* text = type->GetText();
    const long value = std::strtol(text, &end, 10);
    return end == text ? -1 : static_cast<int>(value);
}

}  // namespace

CCustomFormulaParameterMgr& CCustomFormulaParameterMgr::instance() {
    static CCustomFormulaParameterMgr* store = [] {
        // The store is never deleted, so it stays usable while other static objects are destroyed
        // at exit. The result of load is not checked: without a readable file the store is simply
        // empty and find answers null.
        auto* s = new CCustomFormulaParameterMgr;
        s->load(std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "custom_para.xml");
        return s;
    }();
    return *store;
}

bool CCustomFormulaParameterMgr::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TiXmlDocument doc;
    // The whole text is parsed before anything is filed, so a malformed file adds nothing and
    // lists from earlier loads remain.
    if (!plat::xml::parse(doc, bytes, file.string(), TIXML_ENCODING_LEGACY)) {
        plat::softFailure("formula parameters", plat::xml::errorText(doc));
        return false;
    }
    if (doc.RootElement() == nullptr) return false;
    const TiXmlElement* groupsNode = doc.RootElement()->FirstChildElement("Groups");
    // A well-formed file without groups is a valid, empty configuration.
    if (groupsNode == nullptr) return true;
    for (const TiXmlElement* group = groupsNode->FirstChildElement(); group; group = group->NextSiblingElement()) {
        const int type = parseType(*group);
        const TiXmlElement* formulas = group->FirstChildElement("Formulas");
        if (formulas == nullptr) continue;
        // Carries the latest Formula name forward to the Parameter elements after it, so the order
        // of siblings matters. A Parameter ahead of any Formula is filed under the empty name.
        std::wstring name;
        for (const TiXmlElement* item = formulas->FirstChildElement(); item; item = item->NextSiblingElement()) {
            const std::string tag = item->Value();
            const char* text = item->GetText();
            if (tag == "Formula")
                name = string2wstring(text ? text : "");
            else if (tag == "Parameter")
                add_Parameters(type, name, parseValues(text ? text : ""));
        }
    }
    return true;
}

void CCustomFormulaParameterMgr::add_Parameters(int type, const std::wstring& formula,
                                                const std::vector<float>& values) {
    // Indexing creates the group when the type is new, so groups of the same type merge into one.
    groups[type].parameters.emplace(formula, values);  // keeps the first list of a name
}

const std::vector<float>* CCustomFormulaParameterMgr::find(int type, const std::wstring& formula) const {
    // Looks up without indexing, so a failed search adds no empty group. The returned pointer
    // refers to the stored list, which the store owns; adding other entries to the map does not
    // move it.
    const auto group = groups.find(type);
    if (group == groups.end()) return nullptr;
    const auto found = group->second.parameters.find(formula);
    return found == group->second.parameters.end() ? nullptr : &found->second;
}
