#include "protocol/reply_tree.h"

#include "platform/text/text.h"
#include "protocol/wire_values.h"

namespace spot {

namespace rx = boost::property_tree::detail::rapidxml;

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

const XmlNode* findChild(const XmlNode* node, std::string_view key) {
    if (!node) return nullptr;
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling())
        if (child->type() == rx::node_element && std::string_view(child->name(), child->name_size()) == key)
            return child;
    return nullptr;
}

}  // namespace

const XmlNode& FieldReader::child(std::string_view key) const {
    const XmlNode* found = findChild(node_, key);
    if (!found) throw ReadStop{};
    return *found;
}

std::string_view FieldReader::raw(std::string_view key) const {
    const XmlNode& node = child(key);
    return {node.value(), node.value_size()};
}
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
    for (const XmlNode* element = child(key).first_node(); element; element = element->next_sibling())
        if (element->type() == rx::node_element) row(FieldReader(element));
}

std::unique_ptr<ReplyTree> ReplyTree::parse(const std::string& body) {
    if (nestsTooDeep(body)) return nullptr;
    auto tree = std::make_unique<ReplyTree>();
    tree->text_.assign(body.begin(), body.end());
    tree->text_.push_back('\0');
    try {
        tree->document_.parse<rx::parse_default>(tree->text_.data());
    } catch (const std::exception&) {
        return nullptr;
    }
    return tree;
}

FieldReader ReplyTree::rep() const {
    const XmlNode* rep = findChild(findChild(&document_, "MEBS_MOBILE"), "REP");
    if (!rep) throw ReadStop{};
    return FieldReader(rep);
}

std::string_view ReplyTree::name() const {
    const XmlNode* rep = findChild(findChild(&document_, "MEBS_MOBILE"), "REP");
    if (!rep) throw ReadStop{};
    const auto* attribute = rep->first_attribute("name", 4);
    if (!attribute) throw ReadStop{};
    return {attribute->value(), attribute->value_size()};
}

FieldReader ReplyTree::result() const { return FieldReader(&rep().child("RESULT")); }

}  // namespace spot
