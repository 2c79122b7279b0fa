#include "protocol/reply_tree.h"

#include <boost/property_tree/xml_parser.hpp>
#include <sstream>

#include "platform/text/text.h"
#include "protocol/wire_values.h"

namespace spot {

namespace pt = boost::property_tree;

namespace {

// The parser recurses once per level; a hostile reply must not exhaust the
// stack. Replies of the exchange nest four levels deep.
constexpr int kMaxDepth = 64;

bool nestsTooDeep(const std::string& body) {
    int depth = 0;
    for (std::size_t i = 0; i + 1 < body.size(); ++i) {
        if (body[i] != '<') {
            if (body[i] == '/' && body[i + 1] == '>') --depth;
            continue;
        }
        const char next = body[i + 1];
        if (next == '/') --depth;
        else if (next != '!' && next != '?') {
            if (++depth > kMaxDepth) return true;
        }
    }
    return false;
}

const pt::ptree* findChild(const pt::ptree* node, std::string_view key) {
    if (!node) return nullptr;
    const auto it = node->find(std::string(key));
    return it == node->not_found() ? nullptr : &it->second;
}

}  // namespace

const pt::ptree& FieldReader::child(std::string_view key) const {
    const pt::ptree* found = findChild(node_, key);
    if (!found) throw ReadStop{};
    return *found;
}

const std::string& FieldReader::raw(std::string_view key) const { return child(key).data(); }
std::wstring FieldReader::text(std::string_view key) const { return plat::text::fromGbk(raw(key)); }

std::int64_t FieldReader::strict64(std::string_view key) const {
    const auto value = wire::strictInt64(raw(key));
    if (!value) throw ReadStop{};
    return *value;
}

std::int32_t FieldReader::strict32(std::string_view key) const {
    const auto value = wire::strictInt32(raw(key));
    if (!value) throw ReadStop{};
    return *value;
}

std::int32_t FieldReader::lenient32(std::string_view key) const { return wire::lenientInt32(raw(key)); }
std::int64_t FieldReader::lenient64(std::string_view key) const { return wire::lenientInt64(raw(key)); }
double FieldReader::real(std::string_view key) const { return wire::lenientReal(raw(key)); }

void FieldReader::eachRow(std::string_view key, const std::function<void(const FieldReader&)>& row) const {
    for (const auto& [tag, element] : child(key)) {
        if (!tag.empty() && tag.front() == '<') continue;  // attributes, comments, text
        row(FieldReader(&element));
    }
}

std::unique_ptr<ReplyTree> ReplyTree::parse(const std::string& body) {
    if (nestsTooDeep(body)) return nullptr;
    auto tree = std::make_unique<ReplyTree>();
    try {
        std::istringstream in(body);
        in.imbue(std::locale::classic());
        pt::read_xml(in, tree->root_, 0);
    } catch (const std::exception&) {
        return nullptr;
    }
    return tree;
}

FieldReader ReplyTree::rep() const {
    const pt::ptree* rep = findChild(findChild(&root_, "MEBS_MOBILE"), "REP");
    if (!rep) throw ReadStop{};
    return FieldReader(rep);
}

const std::string& ReplyTree::name() const { return FieldReader(&rep().child("<xmlattr>")).raw("name"); }

FieldReader ReplyTree::result() const { return FieldReader(&rep().child("RESULT")); }

}  // namespace spot
