// XML from outside is read up to its end and no further, whatever its last
// bytes are; files read as TinyXML's own file loading reads them; a document
// nested deeper than any file of the system is refused before TinyXML,
// which calls itself per level, reads it.
#include "text/xml_text.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include "testkit/support/test_environment.h"
#include "text/property_tree_xml.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kUtf8Mark = "\xEF\xBB\xBF";
const std::string kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A text cut inside a four-byte character, a NUL, then two bytes and an
// element: a reader that steps over the cut character by its lead byte's
// length lands on the element, past the text's end.
std::string cutCharacterThenElement(const std::string& opening) {
    return opening + "<a>x\xF0"s + '\0' + "YY<b/></a>";
}

TEST(XmlText, ATextEndingInACutCharacterIsReadNoFurtherThanItsEnd) {
    struct Row {
        const char* name;
        std::string opening;
        TiXmlEncoding encoding;
    };
    const Row rows[] = {
        {"byte order mark", kUtf8Mark, TIXML_DEFAULT_ENCODING},
        {"declaration", kUtf8Declaration, TIXML_DEFAULT_ENCODING},
        {"asked for", "", TIXML_ENCODING_UTF8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = cutCharacterThenElement(row.opening);
        TiXmlDocument doc;
        EXPECT_FALSE(plat::xml::parse(doc, text, "test", row.encoding)) << "the text ends inside a character";
        const TiXmlElement* root = doc.RootElement();
        EXPECT_TRUE(root == nullptr || root->FirstChildElement("b") == nullptr) << "nothing after the end is read";
    }
}

TEST(XmlText, AWholeDocumentIsReadInEveryEncoding) {
    const std::string body = "<a n=\"\xE4\xB8\x8A\xE8\xAF\x81\"><b>\xE6\x8C\x87\xE6\x95\xB0</b></a>";
    for (const std::string& opening : {kUtf8Mark, kUtf8Declaration, ""s}) {
        TiXmlDocument doc;
        ASSERT_TRUE(plat::xml::parse(doc, opening + body, "test")) << doc.ErrorDesc();
        ASSERT_NE(doc.RootElement(), nullptr);
        EXPECT_STREQ(doc.RootElement()->Attribute("n"), "\xE4\xB8\x8A\xE8\xAF\x81");
        EXPECT_STREQ(doc.RootElement()->FirstChildElement("b")->GetText(), "\xE6\x8C\x87\xE6\x95\xB0");
    }
    TiXmlDocument empty;
    EXPECT_FALSE(plat::xml::parse(empty, "", "test"));
}

TEST(XmlText, AFileIsReadWithItsLineEndsAsLineFeeds) {
    const fs::path folder = testkit::testFolders().temp / "xml_text";
    fs::create_directories(folder);
    const fs::path file = folder / "list.xml";
    std::ofstream(file, std::ios::binary) << "<a v=\"1\r\n2\r3\">x\r\ny</a>\r\n";
    TiXmlDocument doc;
    ASSERT_TRUE(plat::xml::loadFile(doc, file)) << doc.ErrorDesc();
    EXPECT_STREQ(doc.RootElement()->Attribute("v"), "1\n2\n3");

    std::ofstream(file, std::ios::binary) << cutCharacterThenElement(kUtf8Mark);
    TiXmlDocument cut;
    EXPECT_FALSE(plat::xml::loadFile(cut, file));
    EXPECT_TRUE(cut.RootElement() == nullptr || cut.RootElement()->FirstChildElement("b") == nullptr);

    TiXmlDocument missing;
    EXPECT_FALSE(plat::xml::loadFile(missing, folder / "none.xml"));
    EXPECT_EQ(missing.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
    EXPECT_EQ(plat::xml::errorText(missing).rfind((folder / "none.xml").string() + ": ", 0), 0u);
    fs::remove_all(folder);
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Each level opens an element and then hides something TinyXML reads past
// without closing it: a depth count that took these for end tags would let
// the document through.
TEST(XmlText, ADocumentNestedTooDeepIsRefusedBeforeItIsRead) {
    constexpr int kDeep = 100000;
    struct Row {
        const char* name;
        std::string level;
        TiXmlEncoding encoding;
    };
    const Row rows[] = {
        {"plain", "<a>", TIXML_DEFAULT_ENCODING},
        {"declared gb2312", "<a>", TIXML_ENCODING_LEGACY},
        {"attributes and text", "<a x=\"1\" y='2'>t", TIXML_DEFAULT_ENCODING},
        {"end tag in a quoted value", "<a v=\"</a>\">", TIXML_DEFAULT_ENCODING},
        {"end tag in a comment", "<a><!--</a>-->", TIXML_DEFAULT_ENCODING},
        {"end tag in a comment opened by \"<!-->\"", "<a><!--></a>-->", TIXML_DEFAULT_ENCODING},
        {"end tag in CDATA", "<a><![CDATA[</a>]]>", TIXML_DEFAULT_ENCODING},
        {"end tag in a character reference", "<a>&#x</a>x41;", TIXML_DEFAULT_ENCODING},
        {"end tag in a decimal reference", "<a>&#</a>#65;", TIXML_DEFAULT_ENCODING},
        {"end tag after a UTF-8 lead byte", "<a>\xF0</a>", TIXML_ENCODING_UTF8},
        {"end tag in a declaration's value", "<a><?xml version=\"</a>\"?>", TIXML_DEFAULT_ENCODING},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TiXmlDocument doc;
        EXPECT_FALSE(plat::xml::parse(doc, repeated(row.level, kDeep), "peer 127.0.0.1:9", row.encoding));
        EXPECT_EQ(doc.RootElement(), nullptr);
        EXPECT_EQ(plat::xml::errorText(doc), "peer 127.0.0.1:9: elements nested deeper than 256 levels; not read");
    }

    // The file names itself.
    const fs::path folder = testkit::testFolders().temp / "xml_deep";
    fs::create_directories(folder);
    const fs::path file = folder / "deep.xml";
    std::ofstream(file, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"gb2312\" ?>" << repeated("<a>", kDeep);
    TiXmlDocument doc;
    EXPECT_FALSE(plat::xml::loadFile(doc, file, TIXML_ENCODING_LEGACY));
    EXPECT_EQ(plat::xml::errorText(doc), file.string() + ": elements nested deeper than 256 levels; not read");
    fs::remove_all(folder);
}

// The same bound for the files read by Boost.PropertyTree's reader, counted
// as that reader steps: its elements may start with any character, its
// processing instructions run to "?>" and a DOCTYPE past its brackets.
TEST(XmlText, PropertyTreeTextsNestedTooDeepAreRefused) {
    constexpr int kDeep = 100000;
    const struct {
        const char* name;
        std::string text;
        bool refused;
    } rows[] = {
        {"plain", "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + repeated("<a>", kDeep), true},
        {"names TinyXML would not take", repeated("<1>", kDeep), true},
        {"end tag in an instruction", repeated("<a><?x </a> ?>", kDeep), true},
        {"end tag in an instruction opened by \"<?>\"", repeated("<a><?></a>?>", kDeep), true},
        {"end tag in a comment opened by \"<!-->\"", repeated("<a><!--></a>-->", kDeep), true},
        {"end tag in a DOCTYPE", repeated("<a><!DOCTYPE x [ ></a> ]>", kDeep), true},
        {"end tag in a value", repeated("<a v='</a>'>", kDeep), true},
        {"at the bound", repeated("<a>", plat::xml::kMaxDepth) + repeated("</a>", plat::xml::kMaxDepth), false},
        {"wide", "<r>" + repeated("<a v=\"1\"><!-- c --><b>x</b></a>", 50000) + "</r>", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string refusal = plat::xml::propertyTreeRefusal(row.text, "login.xml");
        if (row.refused) EXPECT_EQ(refusal, "login.xml: elements nested deeper than 256 levels; not read");
        else EXPECT_EQ(refusal, "");
    }
}

// Every Boost.PropertyTree reader goes through readPropertyTree: a text
// nested too deep throws the reader's own error, naming where it came
// from, before the reader sees it; a stream is read whole, in its locale.
TEST(XmlText, PropertyTreeReaderRefusesDeepTextsAndReadsTheRest) {
    boost::property_tree::ptree tree;
    try {
        plat::xml::readPropertyTree(repeated("<a>", 100000), tree, "token.dat");
        ADD_FAILURE() << "read";
    } catch (const boost::property_tree::xml_parser_error& e) {
        EXPECT_STREQ(e.what(), "token.dat: elements nested deeper than 256 levels; not read");
    }
    std::istringstream deep(repeated("<a>", 100000));
    EXPECT_THROW(plat::xml::readPropertyTree(deep, tree, "answer"), boost::property_tree::xml_parser_error);

    plat::xml::readPropertyTree("<wapuser><username>u</username></wapuser>", tree, "token.dat");
    EXPECT_EQ(tree.get<std::string>("wapuser.username"), "u");
    std::istringstream in("<r><v>1.5</v></r>");
    in.imbue(std::locale::classic());
    boost::property_tree::ptree fromStream;
    plat::xml::readPropertyTree(in, fromStream, "conditional orders");
    EXPECT_EQ(fromStream.get<double>("r.v"), 1.5);
    EXPECT_THROW(plat::xml::readPropertyTree("<r>", tree, "answer"), boost::property_tree::xml_parser_error);
}

TEST(XmlText, DocumentsUpToTheBoundAndWideOnesAreRead) {
    const int bound = plat::xml::kMaxDepth;
    const struct {
        std::string text;
        bool read;
    } rows[] = {
        {repeated("<a>", bound) + repeated("</a>", bound), true},
        {repeated("<a>", bound - 1) + "<a/>" + repeated("</a>", bound - 1), true},
        {repeated("<a>", bound + 1) + repeated("</a>", bound + 1), false},
        {repeated("<a>", bound) + "<a/>" + repeated("</a>", bound), false},
        {"<r>" + repeated("<a v=\"1\"><b>x</b></a>", 50000) + "</r>", true},
    };
    for (const auto& row : rows) {
        TiXmlDocument doc;
        EXPECT_EQ(plat::xml::parse(doc, row.text, "test"), row.read) << plat::xml::errorText(doc);
    }
}

// How deep the elements TinyXML read into `top` nest, walked without
// recursion.
int elementDepth(const TiXmlNode& top) {
    int deepest = 0, depth = 1;
    for (const TiXmlNode* node = top.FirstChild(); node != nullptr;) {
        if (node->ToElement()) deepest = std::max(deepest, depth);
        if (node->FirstChild()) {
            node = node->FirstChild();
            ++depth;
            continue;
        }
        while (node != &top && node->NextSibling() == nullptr) {
            node = node->Parent();
            --depth;
        }
        node = node == &top ? nullptr : node->NextSibling();
    }
    return deepest;
}

// How deep the elements Boost.PropertyTree's reader read into `tree` nest
// (attributes and comments are children of their element's).
int elementDepth(const boost::property_tree::ptree& tree) {
    int deepest = 0;
    std::vector<std::pair<const boost::property_tree::ptree*, int>> todo{{&tree, 0}};
    while (!todo.empty()) {
        const auto [node, depth] = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, depth);
        for (const auto& [key, child] : *node)
            if (key.rfind("<xml", 0) != 0) todo.emplace_back(&child, depth + 1);
    }
    return deepest;
}

// Texts nested about as deep as the bound, an end tag hidden at each level
// in one of the places where a reader may read past it (a comment, an
// instruction, a quoted value, a character reference, a UTF-8 character...),
// the real end tags at the end. Each reader reads them itself, safely at
// this depth: wherever it reads one whole, the bound refuses the text
// exactly when the reader nested deeper than the bound. A reader that comes
// to read a hiding place otherwise than the count does fails this, before a
// deep text overflows its stack.
TEST(XmlText, TheBoundRefusesExactlyWhatEachReaderNestsTooDeep) {
    const std::vector<std::string> content = {
        "<!--</a>-->", "<!--></a>-->", "<![CDATA[</a>]]>", "<?x </a> ?>", "<?></a>?>", "<!DOCTYPE x [ ></a> ]>",
        "<!x </a>>", "&#x</a>x41;", "&#</a>#65;", "&#65;", "\xF0</a>", "\xE4\xB8\x8A", "<?xml version=\"</a>\"?>",
        "<?xml foo=\"></a>\"?>", "t", " ", "<b/>", "</a><a>"};
    const std::vector<std::string> values = {"\"</a>\"", "'</a>'", "\"&#x\"></a>x41;\"", "\"\xF0\"></a>\"", "x/"};
    const std::pair<std::string, TiXmlEncoding> openings[] = {
        {"", TIXML_ENCODING_LEGACY},
        {kUtf8Mark, TIXML_ENCODING_UTF8},
        {kUtf8Declaration, TIXML_ENCODING_UTF8},
        {"<?xml version=\"1.0\" encoding=\"gb2312\" ?>", TIXML_ENCODING_LEGACY}};
    const int bound = plat::xml::kMaxDepth;
    std::mt19937 random(20260);
    const auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    int readDeeper[2] = {}, readWithin[2] = {};
    for (int round = 0; round < 400; ++round) {
        // Two hiding places for this text, at every level or none.
        const std::string hidden[] = {content[static_cast<std::size_t>(pick(static_cast<int>(content.size())))],
                                      content[static_cast<std::size_t>(pick(static_cast<int>(content.size())))]};
        const std::string value = values[static_cast<std::size_t>(pick(static_cast<int>(values.size())))];
        const auto& [opening, encoding] = openings[pick(4)];
        const int levels = bound - 30 + pick(60);
        std::string text = opening;
        for (int level = 0; level < levels; ++level)
            text += (pick(3) == 0 ? "<a v=" + value + ">" : "<a>") + hidden[pick(2)];
        text += repeated("</a>", levels);
        SCOPED_TRACE(text.substr(0, 200));

        TiXmlDocument read;
        read.Parse(text.c_str(), nullptr, encoding);
        if (!read.Error()) {
            const int depth = elementDepth(read);
            ++(depth > bound ? readDeeper : readWithin)[0];
            TiXmlDocument doc;
            EXPECT_EQ(plat::xml::parse(doc, text, "test", encoding), depth <= bound)
                << "TinyXML nested " << depth << " deep; " << plat::xml::errorText(doc);
        }
        boost::property_tree::ptree tree;
        std::istringstream in(text);
        bool treeRead = true;
        try {
            boost::property_tree::read_xml(in, tree);
        } catch (const boost::property_tree::xml_parser_error&) {
            treeRead = false;
        }
        if (treeRead) {
            const int depth = elementDepth(tree);
            ++(depth > bound ? readDeeper : readWithin)[1];
            EXPECT_EQ(plat::xml::propertyTreeRefusal(text, "test").empty(), depth <= bound)
                << "Boost's reader nested " << depth << " deep";
        }
    }
    // Both readers read texts on both sides of the bound.
    for (int reader : {0, 1}) {
        EXPECT_GT(readDeeper[reader], 20) << reader;
        EXPECT_GT(readWithin[reader], 20) << reader;
    }
}

TEST(XmlText, ParsingReplacesWhatTheDocumentHeld) {
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "gb2312", ""));
    doc.LinkEndChild(new TiXmlElement("old"));
    ASSERT_TRUE(plat::xml::parse(doc, "<?xml version=\"1.0\" encoding=\"gb2312\" ?><new/>", "test"));
    int declarations = 0, elements = 0;
    for (const TiXmlNode* node = doc.FirstChild(); node; node = node->NextSibling()) {
        declarations += node->ToDeclaration() != nullptr;
        elements += node->ToElement() != nullptr;
    }
    EXPECT_EQ(declarations, 1);
    EXPECT_EQ(elements, 1);
    EXPECT_STREQ(doc.RootElement()->Value(), "new");
}

}  // namespace
