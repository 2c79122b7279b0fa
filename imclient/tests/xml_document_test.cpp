// The XML document classes the IM windows read files with, and the value
// holders they share.
#include "core/xml_document.h"

#include <string>

#include <gtest/gtest.h>

#include "core/utils_types.h"
#include "temp_folder.h"

namespace imtest {
namespace {

TEST(XmlDocument, LoadFailuresThrowTheirTexts) {
    TempFolder folder;
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    const struct {
        const char* content;  // nullptr: no file
        const char* error;    // nullptr: loads
    } cases[] = {
        {nullptr, "Open File Error"},
        {"", "Parse Error"},
        {"<a><b></a>", "Parse Error"},
        {"not xml", "Parse Error"},
        // Refused before it is read: the reader goes one call deeper a
        // level, and this many levels outrun the thread's stack.
        {deep.c_str(), "Parse Error: "},
        {"<?xml version=\"1.0\"?><a/>", nullptr},
    };
    for (const auto& c : cases) {
        const auto file = folder.path() / "doc.xml";
        std::filesystem::remove(file);
        if (c.content) folder.write("doc.xml", c.content);
        utils::CXmlDocument doc;
        if (c.error) {
            try {
                doc.LoadFile(file);
                ADD_FAILURE() << "loaded: " << (c.content ? c.content : "(none)");
            } catch (const utils::CXmlException& e) {
                EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
            }
            EXPECT_FALSE(doc.Root());
        } else {
            EXPECT_NO_THROW(doc.LoadFile(file));
            EXPECT_EQ(doc.Root().GetName(), L"a");
        }
    }
}

// A user-data answer from the server nested 100,000 deep, more levels than
// a reader going one call deeper a level has stack for: refused with the
// sender named.
TEST(XmlDocument, AReplyNestedTooDeepIsRefusedNamingItsSender) {
    std::string reply = "<?xml version=\"1.0\" encoding=\"utf-8\"?><user>";
    for (int i = 0; i < 100000; ++i) reply += "<a>";
    utils::CXmlDocument doc;
    try {
        doc.LoadXml(reply, "IM user data from the server");
        ADD_FAILURE() << "read";
    } catch (const utils::CXmlException& e) {
        EXPECT_STREQ(e.what(),
                     "Parse Error: IM user data from the server: elements nested deeper than 256 levels; not read");
    }
    EXPECT_FALSE(doc.Root());
}

TEST(XmlDocument, ChildrenSiblingsAttributesAndTexts) {
    TempFolder folder;
    folder.write("doc.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<user><name id=\"7\">张三</name><!-- note --><logourl>http://h/a.png</logourl><name/></user>");
    utils::CXmlDocument doc;
    doc.LoadFile(folder.path() / "doc.xml");
    const utils::CXmlNode root = doc.Root();
    const utils::CXmlNode name = root.FindChild("name");
    ASSERT_TRUE(name);
    EXPECT_EQ(name.GetText(), L"张三");
    EXPECT_EQ(name.GetAttribute("id"), L"7");
    EXPECT_EQ(name.GetAttribute("missing", L"默认"), L"默认");
    EXPECT_EQ(root.FindChild("logourl").GetText(), L"http://h/a.png");
    EXPECT_FALSE(root.FindChild("none"));
    // The walk meets every child, the comment included, in order.
    std::wstring walked;
    for (utils::CXmlNode n = root.FirstChild(); n; n = n.NextSibling()) walked += n.GetName() + L",";
    EXPECT_EQ(walked, L"name, note ,logourl,name,");
    // A null node answers with nothing.
    const utils::CXmlNode none;
    EXPECT_EQ(none.GetName(), L"");
    EXPECT_EQ(none.GetAttribute("id", L"x"), L"x");
    EXPECT_FALSE(none.FindChild("a"));
}

struct Counter {
    int value = 0;
};

TEST(UtilsTypes, SingletonIsOneInstanceAndAnyCopiesItsValue) {
    Counter& first = utils::CSingletonCreateT<Counter>::Instance();
    first.value = 0;
    ++first.value;
    EXPECT_EQ(&utils::CSingletonCreateT<Counter>::Instance(), &first);
    EXPECT_EQ(utils::CSingletonCreateT<Counter>::Instance().value, 1);

    utils::CAny held = std::wstring(L"值");
    utils::CAny copy = held;
    std::any_cast<std::wstring&>(copy) += L"2";
    EXPECT_EQ(std::any_cast<std::wstring>(held), L"值");
    EXPECT_EQ(copy.type(), typeid(std::wstring));
}

}  // namespace
}  // namespace imtest
