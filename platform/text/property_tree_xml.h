// Boost.PropertyTree's XML reader over text from outside (a file, a
// download, a peer's answer). The reader calls itself once per level of
// nested elements, so a text nested some tens of thousands of levels deep
// overflows the stack; every reader of the system goes through these, which
// refuse a text nested deeper than plat::xml::kMaxDepth before it is read.
#pragma once

#include <istream>
#include <string_view>

#include <boost/property_tree/ptree_fwd.hpp>

namespace plat::xml {

// Reads `text` (up to its first NUL, as the reader does) into `tree` with
// Boost's `flags`. Throws boost::property_tree::xml_parser_error, as the
// reader itself does for text that is no XML; for a text nested too deep
// its what() is "<source>: elements nested deeper than 256 levels; not
// read".
void readPropertyTree(std::string_view text, boost::property_tree::ptree& tree, std::string_view source,
                      int flags = 0);
// The same over the whole of `in` (its locale is the reader's).
void readPropertyTree(std::istream& in, boost::property_tree::ptree& tree, std::string_view source, int flags = 0);

}  // namespace plat::xml
