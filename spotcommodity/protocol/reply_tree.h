#pragma once
// A parsed reply document and the four readings of its values (text, strict
// and lenient integers, reals). A missing element or an unreadable strict
// integer throws ReadStop, which ends the reader that met it; readers catch
// it themselves (see readUntilStop), so it never leaves the protocol layer.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/property_tree/detail/rapidxml.hpp>

namespace spot {

struct ReadStop {};

// The fields of one element: RESULT or one row of RESULTLIST.
using XmlNode = boost::property_tree::detail::rapidxml::xml_node<char>;

class FieldReader {
public:
    explicit FieldReader(const XmlNode* node) : node_(node) {}

    std::string_view raw(std::string_view key) const;  // throws ReadStop when missing
    const XmlNode& child(std::string_view key) const;
    std::wstring text(std::string_view key) const;
    std::int64_t strict64(std::string_view key) const;
    std::int32_t strict32(std::string_view key) const;
    std::int32_t lenient32(std::string_view key) const;
    std::int64_t lenient64(std::string_view key) const;
    double real(std::string_view key) const;

    // Calls `row` with a reader over each child element of `key`, in
    // document order, whatever the child's tag.
    void eachRow(std::string_view key, const std::function<void(const FieldReader&)>& row) const;

private:
    // The first child of each name, hashed once per element on its first
    // lookup, so reading all fields of a row costs one pass over the row
    // instead of one scan per field. Elements with many children are
    // searched one by one instead.
    static constexpr std::size_t kSlots = 64;
    static constexpr std::size_t kMaxIndexed = 48;
    const XmlNode* lookup(std::string_view key) const;

    const XmlNode* node_;
    mutable std::array<const XmlNode*, kSlots> slots_{};
    mutable int indexed_ = 0;  // 0 not yet, 1 indexed, -1 searched one by one
};

class ReplyTree {
public:
    ReplyTree();
    ~ReplyTree();
    ReplyTree(const ReplyTree&) = delete;
    ReplyTree& operator=(const ReplyTree&) = delete;

    // Null when the body is not well-formed XML or nests too deep.
    static std::unique_ptr<ReplyTree> parse(const std::string& body);

    // Throws ReadStop when MEBS_MOBILE.REP or its name attribute is missing.
    std::string_view name() const;
    // MEBS_MOBILE.REP.RESULT; throws ReadStop when missing.
    FieldReader result() const;
    // MEBS_MOBILE.REP: RESULTLIST lives here.
    FieldReader rep() const;

private:
    std::vector<char> text_;  // the parser works in place; nodes point into it
    boost::property_tree::detail::rapidxml::xml_document<char> document_;
};

// Runs `read`; a ReadStop ends it quietly.
inline void readUntilStop(const std::function<void()>& read) {
    try {
        read();
    } catch (const ReadStop&) {
    }
}

}  // namespace spot
