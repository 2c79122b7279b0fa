#include "protocol/reply_tree.h"

#include <cstddef>
#include <cstring>

#include "platform/text/text.h"
#include "protocol/wire_values.h"

namespace spot {

namespace rx = boost::property_tree::detail::rapidxml;

namespace {

// The parser recurses once per level; a hostile reply must not exhaust the
// stack. Replies of the exchange nest four levels deep.
constexpr int kMaxDepth = 64;

// Counts tags, not characters: text between tags is skipped with memchr.
// An opening tag is read to its end outside quoted attribute values, so a
// "/>" inside a value or inside text never passes for a closed element.
bool nestsTooDeep(const std::string& body) {
    int depth = 0;
    const char* p = body.data();
    const char* const end = p + body.size();
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (!p || p + 1 >= end) return false;
        const char next = p[1];
        if (next == '/') {
            --depth;
            p += 2;
            continue;
        }
        if (next == '!' || next == '?') {
            // Comments and character data hide their '<' from the count.
            const std::string_view rest(p, static_cast<std::size_t>(end - p));
            const std::string_view close = rest.starts_with("<!--")        ? "-->"
                                           : rest.starts_with("<![CDATA[") ? "]]>"
                                                                           : "";
            const std::size_t at = close.empty() ? std::string_view::npos : rest.find(close, 4);
            p += close.empty() ? 2 : at == std::string_view::npos ? rest.size() : at + close.size();
            continue;
        }
        if (++depth > kMaxDepth) return true;
        char quote = 0;
        const char* q = p + 1;
        for (; q < end; ++q) {
            if (quote) {
                if (*q == quote) quote = 0;
            } else if (*q == '"' || *q == '\'') {
                quote = *q;
            } else if (*q == '>') {
                break;
            }
        }
        if (q < end && q[-1] == '/' && !quote) --depth;
        p = q + 1;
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

std::size_t hashName(std::string_view name) {
    std::size_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

std::string_view nameOf(const XmlNode* node) { return {node->name(), node->name_size()}; }

// The character of a reference's body ("#20320", "#x4F60", "amp"); 0 for
// one that names no character we keep (unknown, NUL, beyond Unicode, a
// surrogate half).
wchar_t referencedCharacter(std::string_view body) {
    if (body == "lt") return L'<';
    if (body == "gt") return L'>';
    if (body == "amp") return L'&';
    if (body == "quot") return L'"';
    if (body == "apos") return L'\'';
    if (body.size() < 2 || body[0] != '#') return 0;
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return 0;
    std::uint32_t code = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return 0;
        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return static_cast<wchar_t>(code);
}

// A GBK value with its references resolved. The parser leaves references
// alone: it would write a numeric one as UTF-8 into GBK text, which then
// decodes as two wrong characters and takes the next one with it. A
// reference to no character we keep (&#0;) is left out; an unknown one
// stays as written. GBK never uses '&' inside a character, so the text is
// split there safely.
std::wstring decodedText(std::string_view raw) {
    std::wstring out;
    while (!raw.empty()) {
        const std::size_t amp = raw.find('&');
        out += plat::text::fromGbk(raw.substr(0, amp));
        if (amp == std::string_view::npos) break;
        raw.remove_prefix(amp);
        const std::size_t semi = raw.find(';');
        const std::string_view body = semi == std::string_view::npos ? std::string_view{} : raw.substr(1, semi - 1);
        const wchar_t c = body.empty() || body.size() > 10 ? 0 : referencedCharacter(body);
        if (c != 0) {
            out.push_back(c);
            raw.remove_prefix(semi + 1);
        } else if (!body.empty() && body.size() <= 10 && body[0] == '#') {
            raw.remove_prefix(semi + 1);  // a numeric reference to no character: dropped
        } else {
            out.push_back(L'&');
            raw.remove_prefix(1);
        }
    }
    return out;
}

}  // namespace

const XmlNode* FieldReader::lookup(std::string_view key) const {
    if (indexed_ == 0 && node_) {
        indexed_ = 1;
        std::size_t count = 0;
        for (const XmlNode* c = node_->first_node(); c && indexed_ == 1; c = c->next_sibling()) {
            if (c->type() != rx::node_element) continue;
            if (++count > kMaxIndexed) {
                indexed_ = -1;
                break;
            }
            for (std::size_t slot = hashName(nameOf(c)) % kSlots;; slot = (slot + 1) % kSlots) {
                if (!slots_[slot]) {
                    slots_[slot] = c;
                    break;
                }
                if (nameOf(slots_[slot]) == nameOf(c)) break;  // the first of a name stays
            }
        }
    }
    if (indexed_ != 1) return findChild(node_, key);
    for (std::size_t slot = hashName(key) % kSlots; slots_[slot]; slot = (slot + 1) % kSlots)
        if (nameOf(slots_[slot]) == key) return slots_[slot];
    return nullptr;
}

const XmlNode& FieldReader::child(std::string_view key) const {
    const XmlNode* found = lookup(key);
    if (!found) throw ReadStop{};
    return *found;
}

std::string_view FieldReader::raw(std::string_view key) const {
    const XmlNode& node = child(key);
    return {node.value(), node.value_size()};
}
std::wstring FieldReader::text(std::string_view key) const { return decodedText(raw(key)); }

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

namespace {

// The parser's node blocks and the reply's text buffer are kept per thread
// and reused by the next reply, so a large reply does not make the memory
// system hand out (and take back) megabytes for every request.
constexpr std::size_t kSpareBlocks = 32;
constexpr std::size_t kSpareTextBytes = std::size_t{4} << 20;

struct BlockHeader {
    std::size_t size;
    alignas(std::max_align_t) char data[1];
};

struct SpareBlocks {
    std::vector<BlockHeader*> blocks;
    ~SpareBlocks() {
        for (BlockHeader* b : blocks) ::operator delete(b);
    }
};
thread_local SpareBlocks t_spareBlocks;
thread_local std::vector<char> t_spareText;

void* takeBlock(std::size_t size) {
    auto& spare = t_spareBlocks.blocks;
    for (std::size_t i = spare.size(); i-- > 0;) {
        if (spare[i]->size < size) continue;
        BlockHeader* block = spare[i];
        spare.erase(spare.begin() + static_cast<std::ptrdiff_t>(i));
        return block->data;
    }
    auto* block = static_cast<BlockHeader*>(::operator new(offsetof(BlockHeader, data) + size));
    block->size = size;
    return block->data;
}

void giveBlock(void* data) {
    auto* block = reinterpret_cast<BlockHeader*>(static_cast<char*>(data) - offsetof(BlockHeader, data));
    if (t_spareBlocks.blocks.size() < kSpareBlocks) t_spareBlocks.blocks.push_back(block);
    else ::operator delete(block);
}

}  // namespace

ReplyTree::ReplyTree() { document_.set_allocator(takeBlock, giveBlock); }

ReplyTree::~ReplyTree() {
    document_.clear();  // blocks back to this thread's spares
    if (t_spareText.capacity() < text_.capacity() && text_.capacity() <= kSpareTextBytes) t_spareText.swap(text_);
}

std::unique_ptr<ReplyTree> ReplyTree::parse(const std::string& body) {
    if (nestsTooDeep(body)) return nullptr;
    auto tree = std::make_unique<ReplyTree>();
    tree->text_.swap(t_spareText);
    tree->text_.assign(body.begin(), body.end());
    tree->text_.push_back('\0');
    try {
        // Element values are all the readers use: no separate text nodes.
        // References are resolved by FieldReader::text, in wide text.
        tree->document_.parse<rx::parse_no_data_nodes | rx::parse_no_entity_translation>(tree->text_.data());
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
