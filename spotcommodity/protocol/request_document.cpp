/*
 * Builds one request as a property tree and writes it out as XML text. The constructor lays down
 * the root, the REQ element and its name attribute. Each field call then turns its value into
 * narrow text and passes it to raw, which appends one child to REQ, so elements come out in call
 * order.
 */
#include "protocol/request_document.h"

#include <sstream>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "platform/text/text.h"
#include "protocol/wire_values.h"

namespace spot {

namespace pt = boost::property_tree;

struct RequestDocument::Tree {
    pt::ptree root;
    pt::ptree* req = nullptr;
};

RequestDocument::RequestDocument(std::string_view operation) : tree_(std::make_unique<Tree>()) {
    pt::ptree& mobile = tree_->root.add_child("MEBS_MOBILE", pt::ptree());
    pt::ptree& req = mobile.add_child("REQ", pt::ptree());
    req.put("<xmlattr>.name", std::string(operation));
    // Later fields are added below this node, which ptree does not move when its children grow, so
    // the pointer lasts as long as the tree.
    tree_->req = &req;
}

RequestDocument::~RequestDocument() = default;

RequestDocument& RequestDocument::raw(std::string_view key, std::string_view value) {
    // push_back rather than put: keys are never split on '.', order is kept.
    tree_->req->push_back({std::string(key), pt::ptree(std::string(value))});
    return *this;
}

RequestDocument& RequestDocument::text(std::string_view key, std::wstring_view value) {
    return raw(key, plat::text::toGbk(value));
}

RequestDocument& RequestDocument::integer(std::string_view key, std::int64_t value) {
    return raw(key, wire::formatInt(value));
}

RequestDocument& RequestDocument::real(std::string_view key, double value) {
    return raw(key, wire::formatReal(value));
}

RequestDocument& RequestDocument::empty(std::string_view key) { return raw(key, {}); }

std::string RequestDocument::serialise() const {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // The encoding name only goes into the XML declaration and converts nothing, so values must be
    // in narrow form before they enter the tree.
    pt::write_xml(out, tree_->root, pt::xml_writer_make_settings<std::string>('\t', 1, "GB2312"));
    return out.str();
}

}  // namespace spot
