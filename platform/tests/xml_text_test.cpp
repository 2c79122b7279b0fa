// XML from outside is read up to its end and no further, whatever its last
// bytes are; files read as TinyXML's own file loading reads them.
#include "text/xml_text.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "testkit/support/test_environment.h"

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
        EXPECT_FALSE(plat::xml::parse(doc, text, row.encoding)) << "the text ends inside a character";
        const TiXmlElement* root = doc.RootElement();
        EXPECT_TRUE(root == nullptr || root->FirstChildElement("b") == nullptr) << "nothing after the end is read";
    }
}

TEST(XmlText, AWholeDocumentIsReadInEveryEncoding) {
    const std::string body = "<a n=\"\xE4\xB8\x8A\xE8\xAF\x81\"><b>\xE6\x8C\x87\xE6\x95\xB0</b></a>";
    for (const std::string& opening : {kUtf8Mark, kUtf8Declaration, ""s}) {
        TiXmlDocument doc;
        ASSERT_TRUE(plat::xml::parse(doc, opening + body)) << doc.ErrorDesc();
        ASSERT_NE(doc.RootElement(), nullptr);
        EXPECT_STREQ(doc.RootElement()->Attribute("n"), "\xE4\xB8\x8A\xE8\xAF\x81");
        EXPECT_STREQ(doc.RootElement()->FirstChildElement("b")->GetText(), "\xE6\x8C\x87\xE6\x95\xB0");
    }
    TiXmlDocument empty;
    EXPECT_FALSE(plat::xml::parse(empty, ""));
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
    fs::remove_all(folder);
}

}  // namespace
