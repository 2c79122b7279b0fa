// Boost.PropertyTree's JSON reader over text from outside (a web service's
// answer, a downloaded or stored document). The reader calls itself once
// per level of nested arrays and objects, and so does the tree it builds
// when freed, so a text of some tens of thousands of "[" overflows the
// stack. Every JSON reader of the system that builds a property tree goes
// through these, which refuse a text nested deeper than kMaxDepth before
// the reader sees it; no document of a service of the system nests more
// than a few levels.
#pragma once

#include <string>
#include <string_view>

#include <boost/property_tree/ptree_fwd.hpp>

namespace plat::json {

inline constexpr int kMaxDepth = 256;

// "<source>: arrays and objects nested deeper than 256 levels; not read"
// when `text` nests deeper than kMaxDepth; empty when it may be read. The
// depth is that of "[" and "{" outside strings, as the reader nests.
std::string depthRefusal(std::string_view text, std::string_view source);
std::string depthRefusal(std::wstring_view text, std::string_view source);

// Reads `text` into `tree` as boost::property_tree::read_json does. Throws
// boost::property_tree::json_parser_error, whose what() names `source`:
// for a text that is no JSON, as the reader does, and for a text nested
// too deep, before the reader sees it, with depthRefusal's sentence.
void readPropertyTree(std::string_view text, boost::property_tree::ptree& tree, std::string_view source);
void readPropertyTree(std::wstring_view text, boost::property_tree::wptree& tree, std::string_view source);

}  // namespace plat::json
