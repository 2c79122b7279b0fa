/*
 * Reads the whole text into a property tree, then walks the elements under "root" once, in
 * document order: each becomes a list, and each element inside it an indicator. Field texts pass
 * through one white-space cleanup before they are stored or parsed as numbers. Nothing is kept
 * between calls, and an unreadable document gives the same empty result as one without lists.
 */
#include "feedgate/managers/index_document.h"

#include <charconv>
#include <cstdlib>
#include <sstream>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "text/property_tree_xml.h"

namespace fgindex {

namespace {

using boost::property_tree::ptree;

// The property tree files attributes and comments among the children, under keys such as
// "<xmlattr>" and "<xmlcomment>". No element name can begin with "<", so the first character tells
// them apart.
bool isElement(const std::string& key) {
    return key.empty() || key.front() != '<';
}

// Element text as the service's XML reader gives it: leading and trailing
// white space removed, inner runs of white space made one space.
std::string textOf(const ptree& node) {
    std::string out;
    bool pendingSpace = false;
    for (char c : node.data()) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // Stays false until some text is out, so leading white space adds nothing. A run at
            // the end sets it, but no character follows to write the space.
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

std::string childText(const ptree& node, const char* name) {
    const auto child = node.get_child_optional(name);
    return child ? textOf(*child) : std::string();
}

// A whole decimal number with an optional sign; false for anything else.
bool parseDecimal(const std::string& text, int32_t& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    if (begin == end) return false;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Leftover text fails the parse, so "12a" is refused, as is a number beyond 32 bits.
    return ec == std::errc() && ptr == end;
}

// Reads one indicator; false when it has to be dropped.
bool readItem(const ptree& node, IndexDocItem& item) {
    const std::string id = childText(node, "indexid");
    if (!id.empty() && !parseDecimal(id, item.id)) return false;
    item.name = childText(node, "indexname");
    item.fileUrl = childText(node, "indexfilepath");
    // The reset is needed: for "12a" the parser has already written 12 into the field when the
    // leftover "a" makes it fail.
    if (!parseDecimal(childText(node, "indexclass"), item.indexClass)) item.indexClass = 0;
    item.timeText = childText(node, "indextime");
    return true;
}

}  // namespace

std::vector<IndexDocList> ParseIndexDocument(const std::string& utf8) {
    std::vector<IndexDocList> lists;
    ptree doc;
    try {
        plat::xml::readPropertyTree(utf8, doc, "index document");
    } catch (const std::exception&) {
        return lists;
    }
    const auto root = doc.get_child_optional("root");
    if (!root) return lists;
    bool listsBegun = false;
    for (const auto& [key, list] : *root) {
        if (!isElement(key)) continue;
        // Once the first "indexlist" is found, names no longer matter: <a/><indexlist/><b/> gives
        // two lists, the second one from <b/>.
        if (!listsBegun && key != "indexlist") continue;
        listsBegun = true;
        IndexDocList parsed;
        if (const auto type = list.get_optional<std::string>("<xmlattr>.type"))
            parsed.kind = static_cast<int32_t>(std::atoi(type->c_str()));
        bool itemsBegun = false;
        for (const auto& [itemKey, info] : list) {
            if (!isElement(itemKey)) continue;
            if (!itemsBegun && itemKey != "indexinfo") continue;
            itemsBegun = true;
            IndexDocItem item;
            if (readItem(info, item)) parsed.items.push_back(std::move(item));
        }
        // A list whose indicators were all dropped is still handed on, with its kind and no items.
        lists.push_back(std::move(parsed));
    }
    return lists;
}

}  // namespace fgindex
