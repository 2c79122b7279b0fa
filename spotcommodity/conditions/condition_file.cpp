/*
 * Converts conditional orders to and from an XML property tree and moves the text to and from
 * disk. Saving builds the whole document in memory, parses it again with the loading code, and
 * only then replaces the file. Loading is tolerant: it returns the records read before the first
 * unusable one, or an empty list. The writer and the reader must therefore agree on element names,
 * since a renamed child would make each save of a non-empty list fail its own check.
 */
#include "conditions/condition_file.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "display/number_text.h"
#include "platform/text/text.h"
#include "protocol/wire_values.h"
#include "system/atomic_file.h"
#include "text/property_tree_xml.h"

namespace spot {
namespace {

namespace pt = boost::property_tree;

std::string fixed2(double value) { return fixedAscii(value, 2); }

// A text as the file can carry it, without control characters: XML holds
// no NUL (which would end the reader's document there, losing every later
// condition) and gives white space back as it likes; a code or a condition
// text has no use for either.
std::string fileText(const std::wstring& text) {
    std::wstring kept;
    kept.reserve(text.size());
    for (wchar_t c : text)
        if (c >= 0x20 && c != 0x7F) kept.push_back(c);
    return plat::text::toGbk(kept);
}

// Thrown by the child readers below and caught in conditionsFromXml, where it ends the reading but
// keeps the records already complete.
struct MissingOrBad {};

std::string childText(const pt::ptree& node, const char* key) {
    // With NUL as the path separator the key names one direct child, and a dot in it would not be
    // taken as a step down a level.
    const auto child = node.get_child_optional(pt::ptree::path_type(key, '\0'));
    if (!child) throw MissingOrBad{};
    // A child that is present but empty is accepted here, as the idx_text of an opening condition
    // needs; the integer readers judge their own text.
    return child->data();
}

std::int64_t wholeNumber(const pt::ptree& node, const char* key) {
    const auto value = wire::strictInt64(childText(node, key));
    if (!value) throw MissingOrBad{};
    return *value;
}

std::int32_t wholeNumber32(const pt::ptree& node, const char* key) {
    const auto value = wire::strictInt32(childText(node, key));
    if (!value) throw MissingOrBad{};
    return *value;
}

}  // namespace

// id and hit_count are not written, so a loaded record starts with the defaults of ConditionRec
// for both.
std::string conditionsToXml(const std::vector<ConditionRec>& list) {
    pt::ptree root;
    root.push_back({"version", pt::ptree("3.0")});
    // An empty list yields a document with only the version, which reads back as zero records and
    // so passes the check in saveConditions.
    if (!list.empty()) {
        pt::ptree conditions;
        for (const ConditionRec& r : list) {
            pt::ptree c;
            // push_back keeps the children in the order of these calls.
            const auto put = [&c](const char* key, std::string value) { c.push_back({key, pt::ptree(std::move(value))}); };
            put("state", wire::formatInt(r.state));
            put("t_code", fileText(r.t_code));
            put("cnd_idx", wire::formatInt(r.cnd_idx));
            put("idx_text", fileText(r.idx_text));
            put("t_direction", wire::formatInt(r.t_direction));
            put("t_type", wire::formatInt(r.t_type));
            put("price_mode", wire::formatInt(r.price_mode));
            put("price", fixed2(r.price));
            put("volume", wire::formatInt(r.volume));
            put("valid_idx", wire::formatInt(r.valid_idx));
            put("tri_time", wire::formatInt(r.tri_time));
            conditions.push_back({"condition", std::move(c)});
        }
        root.push_back({"t_conditions", std::move(conditions)});
    }
    std::ostringstream out;
    // A new stream takes the global locale, which could group digits or change the decimal mark.
    out.imbue(std::locale::classic());
    pt::write_xml(out, root, pt::xml_writer_make_settings<std::string>('\t', 1, "gb2312"));
    return out.str();
}

std::vector<ConditionRec> conditionsFromXml(const std::string& text) {
    std::vector<ConditionRec> list;
    pt::ptree root;
    try {
        std::istringstream in(text);
        in.imbue(std::locale::classic());
        plat::xml::readPropertyTree(in, root, "conditional orders");
    } catch (const std::exception&) {
        return list;
    }
    if (!root.get_child_optional("version")) return list;
    const auto conditions = root.get_child_optional("t_conditions");
    if (!conditions) return list;
    // A record enters the list only after all its fields are read. With three records and no
    // volume in the second, the result holds just the first.
    try {
        for (const auto& [name, node] : *conditions) {
            // The parser stores attributes and comments as child nodes under these names; taken as
            // records they would end the list for want of a state. Other element names are not
            // checked.
            if (name == "<xmlattr>" || name == "<xmlcomment>") continue;
            ConditionRec r;
            r.state = wholeNumber32(node, "state");
            r.t_code = plat::text::fromGbk(childText(node, "t_code"));
            r.cnd_idx = wholeNumber32(node, "cnd_idx");
            r.idx_text = plat::text::fromGbk(childText(node, "idx_text"));
            r.t_direction = wholeNumber32(node, "t_direction");
            r.t_type = wholeNumber32(node, "t_type");
            r.price_mode = wholeNumber32(node, "price_mode");
            // The price is parsed leniently, unlike the integers, but a missing price element
            // still ends the list.
            r.price = wire::lenientReal(childText(node, "price"));
            r.volume = wholeNumber32(node, "volume");
            r.valid_idx = wholeNumber32(node, "valid_idx");
            r.tri_time = wholeNumber(node, "tri_time");
            list.push_back(std::move(r));
        }
    } catch (const MissingOrBad&) {
    }
    return list;
}

std::vector<ConditionRec> loadConditions(const std::filesystem::path& file) {
    // Binary mode hands the GBK bytes to the parser unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return conditionsFromXml(text.str());
}

bool saveConditions(const std::filesystem::path& file, const std::vector<ConditionRec>& list) {
    const std::string text = conditionsToXml(list);
    // What would not read back whole never replaces the file: the saved
    // conditions there are worth more than a write that loses them.
    if (conditionsFromXml(text).size() != list.size()) return false;
    return plat::sys::writeFileAtomically(file, text);
}

}  // namespace spot
