#include "property_tree_json.h"

#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

namespace pt = boost::property_tree;

namespace plat::json {

namespace {

constexpr std::string_view kTooDeep = "arrays and objects nested deeper than 256 levels; not read";
static_assert(kMaxDepth == 256, "the sentence names the bound");

// True when `text` opens more than kMaxDepth arrays and objects one inside
// another. The reader steps over a string from its quote to the next quote
// not escaped by a backslash, code unit by code unit, as this does; every
// other "[" or "{" is a level.
template <typename Char>
bool tooDeep(std::basic_string_view<Char> text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Char c = text[i];
        if (inString) {
            if (c == Char('\\')) ++i;
            else if (c == Char('"')) inString = false;
        } else if (c == Char('"')) {
            inString = true;
        } else if (c == Char('[') || c == Char('{')) {
            if (++depth > kMaxDepth) return true;
        } else if ((c == Char(']') || c == Char('}')) && depth > 0) {
            --depth;
        }
    }
    return false;
}

template <typename Char, typename Tree>
void read(std::basic_string_view<Char> text, Tree& tree, std::string_view source) {
    if (tooDeep(text)) throw pt::json_parser_error(std::string(kTooDeep), std::string(source), 0);
    std::basic_istringstream<Char> in{std::basic_string<Char>(text)};
    try {
        pt::read_json(in, tree);
    } catch (const pt::json_parser_error& e) {
        // The reader names no source of a stream: the error names ours.
        throw pt::json_parser_error(e.message(), std::string(source), e.line());
    }
}

std::string refusal(bool deep, std::string_view source) {
    return deep ? std::string(source) + ": " + std::string(kTooDeep) : std::string();
}

}  // namespace

std::string depthRefusal(std::string_view text, std::string_view source) { return refusal(tooDeep(text), source); }

std::string depthRefusal(std::wstring_view text, std::string_view source) { return refusal(tooDeep(text), source); }

void readPropertyTree(std::string_view text, pt::ptree& tree, std::string_view source) { read(text, tree, source); }

void readPropertyTree(std::wstring_view text, pt::wptree& tree, std::string_view source) { read(text, tree, source); }

}  // namespace plat::json
