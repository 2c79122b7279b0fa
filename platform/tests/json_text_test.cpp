// JSON from outside nested deeper than any document of the system is
// refused before Boost.PropertyTree's reader, which calls itself per level,
// reads it; brackets inside strings are no levels; what is read, and every
// error, names where the text came from.
#include "text/property_tree_json.h"

#include <string>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

namespace {

std::string repeated(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Widens byte by byte, which is right only for ASCII; the texts passed to it here keep to that.
std::wstring widened(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(JsonText, TextsNestedTooDeepAreRefusedAndTheRestMayBeRead) {
    const int bound = plat::json::kMaxDepth;
    // The quote row opens one array, holds a string with an escaped quote and a ], then opens 256
    // more arrays, 257 in all; a scanner that ended the string at the escaped quote would count
    // the ] as a close and stop at 256. In the strings row the doubled backslash leaves the next
    // quote free to close the string. The wide row has 50000 siblings but is only 4 levels deep,
    // so closing brackets must lower the count.
    const struct {
        const char* name;
        std::string text;
        bool refused;
    } rows[] = {
        {"arrays", repeated("[", 400000) + repeated("]", 400000), true},
        {"objects", repeated("{\"a\":", 40000) + "1" + repeated("}", 40000), true},
        {"unclosed", repeated("[", bound + 1), true},
        {"past a string holding a quote", "[\"\\\"]\"," + repeated("[", bound) + repeated("]", bound) + "]", true},
        {"at the bound", repeated("[", bound) + repeated("]", bound), false},
        {"brackets in strings", "[" + repeated("\"[{\\\\\",", 1000) + "1]", false},
        {"wide", "[" + repeated("{\"a\":[1,{\"b\":2}]},", 50000) + "0]", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string sentence = row.refused
                                         ? "answer: arrays and objects nested deeper than 256 levels; not read"
                                         : "";
        // An empty answer means the text may be read; narrow and wide text must give the same one.
        EXPECT_EQ(plat::json::depthRefusal(row.text, "answer"), sentence);
        EXPECT_EQ(plat::json::depthRefusal(widened(row.text), "answer"), sentence);
    }
}

TEST(JsonText, TheReaderRefusesDeepTextsAndReadsTheRest) {
    boost::property_tree::ptree tree;
    try {
        plat::json::readPropertyTree(repeated("[", 400000), tree, "index groups");
        // Reached only if the call did not throw.
        ADD_FAILURE() << "read";
    } catch (const boost::property_tree::json_parser_error& e) {
        EXPECT_STREQ(e.what(), "index groups: arrays and objects nested deeper than 256 levels; not read");
    }
    boost::property_tree::wptree wide;
    EXPECT_THROW(plat::json::readPropertyTree(widened(repeated("{\"a\":", 40000)), wide, "indexs.json"),
                 boost::property_tree::json_parser_error);

    plat::json::readPropertyTree("{\"Data\":{\"losedata\":[{\"k\":\"[\"}]}}", tree, "answer");
    // Array elements are children with empty keys, so the first is taken by position, not by path.
    EXPECT_EQ(tree.get_child("Data.losedata").front().second.get<std::string>("k"), "[");
    plat::json::readPropertyTree(L"{\"stockid\":7,\"name\":\"\u4e91\"}", wide, "index groups");
    EXPECT_EQ(wide.get<int>(L"stockid"), 7);
    EXPECT_EQ(wide.get<std::wstring>(L"name"), L"\u4e91");

    // Text that is no JSON: the reader's own error, naming the source.
    try {
        plat::json::readPropertyTree("{\"a\":\n[1,", tree, "breakeven answer");
        ADD_FAILURE() << "read";
    } catch (const boost::property_tree::json_parser_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("breakeven answer(2): ", 0), 0u) << e.what();
    }
}

}  // namespace
