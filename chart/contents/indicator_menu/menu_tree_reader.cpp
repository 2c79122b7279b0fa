/*
 * Turns the menu file into a list of nodes, each with its entries. The file is read whole in
 * binary and handed on as bytes, so parsing also works on text that never was a file. Each value
 * passes through a small helper that answers nullopt when it is absent or malformed, and the
 * parser stops at the first such required value, returning the nodes finished so far.
 */
#include "menu_tree_reader.h"

#include <fstream>
#include <iterator>
#include <optional>

#include <tinyxml.h>

#include "qvutility.h"
#include "text/xml_text.h"
#include "ui/soft_check.h"

namespace {

// An absent child gives nullopt, while a child without text gives an empty string, so callers can
// tell the two apart: an empty "node_name" is accepted, a missing one is not.
std::optional<std::string> kmenuChildText(const TiXmlElement& parent, const char* name) {
    const TiXmlElement* child = parent.FirstChildElement(name);
    if (child == nullptr) return std::nullopt;
    const char* text = child->GetText();
    return std::string(text != nullptr ? text : "");
}

// Blanks around the number are allowed, inside it they are not. For " -12 " i starts at 1 and end
// is 3; the sign moves i to 2, the digits build 1 and then 12, and the result is -12.
std::optional<int> kmenuDecimal(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string& s = *text;
    std::size_t i = s.find_first_not_of(" \t\r\n");
    const std::size_t end = s.find_last_not_of(" \t\r\n");
    if (i == std::string::npos) return std::nullopt;
    bool negative = false;
    if (s[i] == '-' || s[i] == '+') negative = s[i++] == '-';
    // A sign with nothing after it has moved i past end.
    if (i > end) return std::nullopt;
    long long value = 0;
    for (; i <= end; ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        value = value * 10 + (s[i] - '0');
        // Tested after every digit, so the long long cannot overflow however long the text is. The
        // bound applies before the sign, so the lowest accepted value is -2147483647.
        if (value > 0x7FFFFFFFLL) return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

// The match is exact: "True" or " true" gives nullopt, which ends the read of the tree.
std::optional<bool> kmenuBoolean(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    if (*text == "true" || *text == "1") return true;
    if (*text == "false" || *text == "0") return false;
    return std::nullopt;
}

}  // namespace

std::filesystem::path kmenu_MenuTreeFile() {
    return std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "kmenu_component.xml";
}

std::vector<stMenuNode> kmenu_ReadMenuTree(const std::filesystem::path& file) {
    if (file.empty()) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    return kmenu_ParseMenuTree(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

std::vector<stMenuNode> kmenu_ParseMenuTree(const std::string& bytes) {
    std::vector<stMenuNode> nodes;
    TiXmlDocument doc;
    // A parse failure is reported but does not return; whatever root the document then holds is
    // still walked.
    if (!plat::xml::parse(doc, bytes, "indicator menu", TIXML_ENCODING_LEGACY))
        plat::softFailure("indicator menu", plat::xml::errorText(doc));
    const TiXmlElement* root = doc.RootElement();
    if (root == nullptr) return nodes;
    // The tree may be the root itself or a direct child of it, not deeper.
    const TiXmlElement* tree = std::string(root->Value()) == "menu_tree" ? root : root->FirstChildElement("menu_tree");
    if (tree == nullptr) return nodes;
    for (const TiXmlElement* element = tree->FirstChildElement(); element; element = element->NextSiblingElement()) {
        stMenuNode node;
        const auto name = kmenuChildText(*element, "node_name");
        const auto display = kmenuChildText(*element, "tDisplay");
        const auto product = kmenuDecimal(kmenuChildText(*element, "tProduct"));
        const auto type = kmenuDecimal(kmenuChildText(*element, "node_type"));
        const auto command = kmenuDecimal(kmenuChildText(*element, "command_id"));
        if (!name || !display || !product || !type || !command) return nodes;
        node.node_name = string2wstring(*name);
        node.tDisplay = string2wstring(*display);
        node.tProduct = *product;
        node.node_type = *type;
        node.command_id = *command;
        // Counts every child element, so the sixth is the first entry. The values above are found
        // by tag, but this skip goes by position alone: an entry placed among the first five would
        // be passed over.
        int position = 0;
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
            // The first five children are the node's values, whatever their tags.
            if (position++ < 5) continue;
            const auto id = kmenuChildText(*child, "id");
            const auto entry_name = kmenuChildText(*child, "name");
            const auto is_default = kmenuBoolean(kmenuChildText(*child, "default"));
            // The node is not yet in the list, so one bad entry drops the whole node along with
            // the entries already read for it.
            if (!id || !entry_name || !is_default) return nodes;
            node.items.emplace_back(string2wstring(*id), string2wstring(*entry_name),
                                    string2wstring(kmenuChildText(*child, "link_url").value_or("")), *is_default);
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}
