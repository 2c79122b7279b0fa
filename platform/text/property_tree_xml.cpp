/*
 * Parses XML into a property tree only after the whole text has passed the depth check. Both
 * overloads call refuseTooDeep() first, so the recursive reader does not start on a refused text.
 */
#include "property_tree_xml.h"

#include <iterator>
#include <sstream>
#include <string>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "xml_text.h"

namespace pt = boost::property_tree;

namespace plat::xml {

namespace {

void refuseTooDeep(std::string_view text, std::string_view source) {
    // The refusal begins with the source and ": ", which the + 2 below skips.
    if (std::string refusal = propertyTreeRefusal(text, source); !refusal.empty()) {
        // The refusal names the source itself: no file name of the error's own.
        throw pt::xml_parser_error(refusal.substr(source.size() + 2), std::string(source), 0);
    }
}

}  // namespace

void readPropertyTree(std::string_view text, pt::ptree& tree, std::string_view source, int flags) {
    refuseTooDeep(text, source);
    std::istringstream in{std::string(text)};
    pt::read_xml(in, tree, flags);
}

void readPropertyTree(std::istream& in, pt::ptree& tree, std::string_view source, int flags) {
    // The check needs the full text and uses up the stream, so the parser gets a second stream
    // over the copy.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw pt::xml_parser_error("cannot be read", std::string(source), 0);
    refuseTooDeep(text, source);
    std::istringstream again(text);
    again.imbue(in.getloc());
    pt::read_xml(again, tree, flags);
}

}  // namespace plat::xml
