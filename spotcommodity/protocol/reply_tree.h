#pragma once
// A parsed reply document and the four readings of its values (text, strict
// and lenient integers, reals). A missing element or an unreadable strict
// integer throws ReadStop, which ends the reader that met it; readers catch
// it themselves (see readUntilStop), so it never leaves the protocol layer.

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace spot {

struct ReadStop {};

// The fields of one element: RESULT or one row of RESULTLIST.
class FieldReader {
public:
    explicit FieldReader(const boost::property_tree::ptree* node) : node_(node) {}

    const std::string& raw(std::string_view key) const;  // throws ReadStop when missing
    const boost::property_tree::ptree& child(std::string_view key) const;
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
    const boost::property_tree::ptree* node_;
};

class ReplyTree {
public:
    // Null when the body is not well-formed XML or nests too deep.
    static std::unique_ptr<ReplyTree> parse(const std::string& body);

    // Throws ReadStop when MEBS_MOBILE.REP or its name attribute is missing.
    const std::string& name() const;
    // MEBS_MOBILE.REP.RESULT; throws ReadStop when missing.
    FieldReader result() const;
    // MEBS_MOBILE.REP: RESULTLIST lives here.
    FieldReader rep() const;

private:
    boost::property_tree::ptree root_;
};

// Runs `read`; a ReadStop ends it quietly.
inline void readUntilStop(const std::function<void()>& read) {
    try {
        read();
    } catch (const ReadStop&) {
    }
}

}  // namespace spot
