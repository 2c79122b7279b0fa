/*
 * Asks the indicator web service for the signs of one stock and formula and turns the XML answer
 * into records. fetch_signs builds the request and passes the answer to parse_signs, which can
 * also be used alone on a document. The trading flag decides both the requested type and where the
 * times are read from, so the two must agree.
 */
#include "quantcore/data/cloud/special_select.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "quantcore/data/cloud/url_fetch.h"
#include "quantcore/data/formula_settings.h"
#include "text/property_tree_xml.h"

namespace {

// Leading decimal digits of a text; 0 without any. More digits than 64 bits
// hold give the range's end.
int64_t leadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    int64_t v = 0;
    bool negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+')) ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tests before multiplying: after 922337203685477580 a digit 7 still fits, whereas 8
        // returns the limit of the sign's side.
        if (v > (INT64_MAX - digit) / 10) return negative ? INT64_MIN : INT64_MAX;
        v = v * 10 + digit;
    }
    return negative ? -v : v;
}

// A value of a sign element: its attribute, else its child element.
int64_t valueOf(const boost::property_tree::ptree& node, const char* key) {
    // An attribute that is present wins even when it is empty, which then reads as 0.
    if (auto a = node.get_optional<std::string>(std::string("<xmlattr>.") + key)) return leadingNumber(*a);
    if (auto c = node.get_optional<std::string>(key)) return leadingNumber(*c);
    return 0;
}

}  // namespace

bool special_select_stock_data::parse_signs(const std::string& xml, unsigned stock_id, int formula_id, bool trading,
                                            std::vector<st_special_sign>& out) {
    boost::property_tree::ptree tree;
    try {
        // Parsing finishes before the first append, so a false return leaves out as it was.
        plat::xml::readPropertyTree(xml, tree, "special selection signs");
    } catch (const std::exception&) {
        return false;
    }
    auto root = tree.get_child_optional("root");
    if (!root) return false;
    for (const auto& [name, child] : *root) {
        // Boost's parser lists attributes and comments as children too; other children count as
        // signs whatever their name.
        if (name == "<xmlattr>" || name == "<xmlcomment>") continue;
        st_special_sign s;
        s.formula_id = formula_id;
        s.stock_id = stock_id;
        if (trading) {
            s.first_time = valueOf(child, "fld_buytime");
            s.second_time = valueOf(child, "fld_selltime");
        } else {
            // A plain sign carries its time as element text: 150 gives first_time 150 and leaves
            // second_time 0.
            s.first_time = leadingNumber(child.data());
        }
        out.push_back(s);
    }
    return true;
}

void special_select_stock_data::fetch_signs(unsigned stock_id, int formula_id, int formula_kind,
                                            std::vector<st_special_sign>& out) {
    std::string wrapped;
    // The id travels between two runs of four random digits: 41 may go out as 1234415678.
    for (int i = 0; i < 4; ++i) wrapped += static_cast<char>('0' + std::rand() % 10);
    wrapped += std::to_string(formula_id);
    for (int i = 0; i < 4; ++i) wrapped += static_cast<char>('0' + std::rand() % 10);
    // Kind 2 requests type 1 and reads buy and sell times; other kinds request type 2.
    const bool trading = formula_kind == 2;
    const auto& s = quantcore::data::formulaSettings();
    const std::string url = s.index_service_address + "/kmrinner/KMRIF/GetJXGSign?stockid=" +
                            std::to_string(stock_id) + "&indexid=" + wrapped + "&type=" + (trading ? "1" : "2");
    std::string answer;
    if (!quantcore::GetURLData(answer, s.index_service_host, url.c_str())) return;
    parse_signs(answer, stock_id, formula_id, trading, out);
}
