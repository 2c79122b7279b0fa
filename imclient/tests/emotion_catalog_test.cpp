/*
 * Tests a catalog that reads two face files, system and stock, and uses their patterns to cut chat
 * text into pieces. Most tests write small files to a temporary folder, load them, and compare the
 * lists, the lookup by pattern, or the pieces written out as short strings. Loading happens once
 * until Clear(), and the first face that claims a pattern keeps it. The last two tests take the
 * pattern search and its sort order by themselves, without files.
 */
#include "core/emotion_catalog.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

// Supplies the root and the Faces element around the entries; without either of them a file yields
// no faces.
std::string facesFile(const std::string& faces) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ImpsConfiguration><Faces>" + faces +
           "</Faces></ImpsConfiguration>";
}

// One line per piece: "T:text", "E:pattern/name", "S:pattern/name", "U:link".
std::vector<std::wstring> describe(const TextPieces& pieces) {
    std::vector<std::wstring> out;
    for (const auto& p : pieces) {
        switch (p->kind) {
        case PIECE_TEXT: out.push_back(L"T:" + *p->text()); break;
        case PIECE_URL: out.push_back(L"U:" + *p->text()); break;
        case PIECE_EMOTION:
        case PIECE_STOCK_EMOTION:
            // Writes the matched token as well as the face's name, so a case shows both what was
            // found and whose face it is: "/微笑" gives "E:/微笑/wx".
            out.push_back((p->kind == PIECE_EMOTION ? L"E:" : L"S:") + p->emotion()->GetPattern() + L"/" +
                          p->emotion()->GetName());
            break;
        default: out.push_back(L"?");
        }
    }
    return out;
}

class EmotionCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seven entries, of which four become emotions: wx, pz, dy and amp. An entry without a
        // name, or whose patterns are empty or blank, is skipped, while the element's own name
        // does not matter. "/share" is listed twice on purpose, and the XML parser turns the last
        // pattern into "&<".
        folder.write("pixmaps/Emotions/emoticons.XML",
                     facesFile(R"(<Face name="wx" desc="微笑" patterns="/wx  /微笑" isvisible="0"/>)"
                               R"(<Face name="pz" desc="撇嘴" patterns="/pz /share"/>)"
                               R"(<Face name="dy" desc="得意" patterns="/share /dy"/>)"
                               R"(<Face name="noname" patterns=""/>)"
                               R"(<Face desc="no name" patterns="/nn"/>)"
                               R"(<Face name="blanks" patterns="   "/>)"
                               R"(<Any name="amp" desc="and" patterns="&amp;&lt;"/>)"));
        // "/wxup" starts with the system pattern "/wx", which sets up the contest between the two
        // lists tested below.
        folder.write("pixmaps/stockEmotions/emoticons.xml",
                     facesFile(R"(<Face name="up" desc="涨" patterns="/wxup [涨停]"/>)"
                               R"(<Face name="down" desc="跌" patterns="[跌停]"/>)"));
        catalog.Load(folder.path());
    }

    imtest::TempFolder folder;
    CEmotionCatalog catalog;
};

TEST_F(EmotionCatalogTest, LoadsFacesInFileOrder) {
    ASSERT_TRUE(catalog.IsLoaded());
    const auto& system = catalog.GetSystemEmotions();
    ASSERT_EQ(4u, system.size());
    // The first of the blank-separated tokens is the face's pattern and key; the others are found
    // by lookup.
    EXPECT_EQ(L"/wx", system[0]->GetPattern());
    EXPECT_EQ(L"/wx", system[0]->GetKey());
    EXPECT_EQ(L"wx", system[0]->GetName());
    EXPECT_EQ(L"微笑", system[0]->GetDescription());
    // Stays 1 although the file says isvisible="0".
    EXPECT_EQ(1, system[0]->GetVisible());
    EXPECT_EQ(ui::EMOTION_SYSTEM, system[0]->GetKind());
    EXPECT_EQ(L"amp", system[3]->GetName());
    // The pattern is held as "&<" and escaped again for markup.
    EXPECT_EQ(L"&amp;&lt;", system[3]->ToMarkup());
    EXPECT_FALSE(system[3]->IsUploadObject());

    const auto& stock = catalog.GetStockEmotions();
    ASSERT_EQ(2u, stock.size());
    EXPECT_EQ(ui::EMOTION_STOCK, stock[0]->GetKind());
    EXPECT_EQ(L"[跌停]", stock[1]->GetPattern());

    // Both tokens of the first face, and the shared pattern keeps the face read first.
    EXPECT_EQ(system[0], catalog.FindEmotion(L"/微笑"));
    EXPECT_EQ(system[1], catalog.FindEmotion(L"/share"));
    // The entry without a name was skipped, and its pattern with it.
    EXPECT_EQ(nullptr, catalog.FindEmotion(L"/nn"));
}

TEST_F(EmotionCatalogTest, SecondLoadDoesNotRereadAndClearResets) {
    // Leaves one face in the file, so the count tells which version was read: still 4 after a
    // second Load(), then 1 after Clear() and another Load().
    folder.write("pixmaps/Emotions/emoticons.XML", facesFile(R"(<Face name="x" patterns="/x"/>)"));
    catalog.Load(folder.path());
    EXPECT_EQ(4u, catalog.GetSystemEmotions().size());
    catalog.Clear();
    EXPECT_FALSE(catalog.IsLoaded());
    EXPECT_TRUE(catalog.GetSystemEmotions().empty());
    catalog.Load(folder.path());
    EXPECT_EQ(1u, catalog.GetSystemEmotions().size());
    // The stock file did not change, so its two faces coming back shows that Load() fills both
    // lists again after Clear().
    EXPECT_EQ(2u, catalog.GetStockEmotions().size());
}

TEST(EmotionCatalogFiles, UnusableFilesGiveNoFacesOfTheirKind) {
    // An empty text means that the file is not written at all.
    const std::pair<const char*, std::string> systemFiles[] = {
        {"missing", ""},
        {"broken", "<ImpsConfiguration><Faces><Face name=\"x\""},
        {"wrong root", "<Config><Faces><Face name=\"x\" patterns=\"/x\"/></Faces></Config>"},
        {"no Faces", "<ImpsConfiguration><Face name=\"x\" patterns=\"/x\"/></ImpsConfiguration>"},
    };
    for (const auto& [label, text] : systemFiles) {
        imtest::TempFolder folder;
        if (!text.empty()) folder.write("pixmaps/Emotions/emoticons.XML", text);
        folder.write("pixmaps/stockEmotions/emoticons.xml", facesFile(R"(<Face name="up" patterns="/up"/>)"));
        CEmotionCatalog catalog;
        catalog.Load(folder.path());
        // The catalog counts as loaded even if a file gave nothing, and the stock faces are read
        // whatever happened to the system file.
        EXPECT_TRUE(catalog.IsLoaded()) << label;
        EXPECT_TRUE(catalog.GetSystemEmotions().empty()) << label;
        EXPECT_EQ(1u, catalog.GetStockEmotions().size()) << label;
    }
}

TEST_F(EmotionCatalogTest, SplitsTextIntoRunsEmotionsAndLinks) {
    // Without PIECE_URL, links are not looked for and their characters are treated like other
    // text.
    const int kEdit = PIECE_TEXT | PIECE_EMOTION | PIECE_STOCK_EMOTION;
    // The flags choose which kinds are searched for and returned. With PIECE_EMOTION alone, "a/wx"
    // loses its "a"; with stock but not system emotions, "/wxup" matches as a whole instead of as
    // "/wx" followed by "up". Matching is case-sensitive, and an incomplete pattern stays text.
    const struct {
        std::wstring text;
        int flags;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"ab/wxcd", PIECE_TEXT | PIECE_EMOTION, {L"T:ab", L"E:/wx/wx", L"T:cd"}},
        {L"/微笑/pz", kEdit, {L"E:/微笑/wx", L"E:/pz/pz"}},
        {L"", kEdit, {}},
        {L"plain", kEdit, {L"T:plain"}},
        {L"a/wx", PIECE_EMOTION, {L"E:/wx/wx"}},
        // A shared pattern shows the face read first.
        {L"/share", kEdit, {L"E:/share/pz"}},
        // The system list wins even where a longer stock pattern matches.
        {L"/wxup", kEdit, {L"E:/wx/wx", L"T:up"}},
        {L"/wxup", PIECE_TEXT | PIECE_STOCK_EMOTION, {L"S:/wxup/up"}},
        {L"[涨停][跌停]", kEdit, {L"S:[涨停]/up", L"S:[跌停]/down"}},
        {L"/WX", kEdit, {L"T:/WX"}},
        {L"/w", kEdit, {L"T:/w"}},
        {L"&<", kEdit, {L"E:&</amp"}},
        // Links are cut out first; patterns inside them stay link text.
        {L"看 www.a-b.com/p/wx?q=1&r=/pz 好", kEdit | PIECE_URL,
         {L"T:看 ", L"U:www.a-b.com/p/wx?q=1&r=/pz", L"T: 好"}},
        {L"/wx http://x.cn", PIECE_EMOTION | PIECE_URL, {L"E:/wx/wx", L"U:http://x.cn"}},
        {L"ab/wxcd", kEdit | PIECE_URL, {L"T:ab", L"E:/wx/wx", L"T:cd"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.pieces, describe(catalog.SplitText(c.text, c.flags)))
            << std::string(c.text.begin(), c.text.end());
    }
}

TEST_F(EmotionCatalogTest, SplitMakesFreshEmotionsOfThePieceKind) {
    const auto pieces = catalog.SplitEmotions(L"x/微笑", PIECE_TEXT | PIECE_EMOTION);
    ASSERT_EQ(2u, pieces.size());
    const auto emotion = pieces[1]->emotion();
    ASSERT_NE(nullptr, emotion);
    // The piece owns a new object, not the one in the catalog's list.
    EXPECT_NE(catalog.GetSystemEmotions()[0], emotion);
    EXPECT_NE(nullptr, dynamic_cast<ui::CSystemEmotion*>(emotion.get()));
    // Pattern and object id are the token found in the text, not the face's first token "/wx"; the
    // description still comes from the face.
    EXPECT_EQ(L"/微笑", emotion->GetPattern());
    EXPECT_EQ(L"/微笑", emotion->GetObjectId());
    EXPECT_EQ(L"微笑", emotion->GetDescription());
}

TEST(EmotionPatternSearch, ChoosesTheLastOfTheFirstMatchingRun) {
    // The search takes the first pattern that matches at pos, goes on while the next one in sorted
    // order matches too, and returns the last index, or -1 for no match. For "/ab", the list "/a",
    // "/ab" gives 1, but with "/aa" between them the search stops at 0.
    const struct {
        std::vector<std::wstring> patterns;  // sorted
        std::wstring text;
        std::size_t pos;
        int index;
    } cases[] = {
        {{L"/a", L"/aa", L"/ab"}, L"/ab", 0, 0},  // "/aa" ends the run before "/ab"
        {{L"/a", L"/ab"}, L"/ab", 0, 1},
        {{L"/a", L"/ab"}, L"x/ab", 1, 1},
        {{L"/a", L"/ab"}, L"/ab", 1, -1},
        {{L"/abc"}, L"/ab", 0, -1},  // the text ends first
        {{}, L"/a", 0, -1},
        {{L"a", L"b", L"c", L"d", L"e", L"f", L"g"}, L"f", 0, 5},
        {{L"a", L"b", L"c", L"d", L"e", L"f", L"g"}, L"h", 0, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.index, CEmotionCatalog::FindPatternAt(c.patterns, c.text, c.pos));
}

TEST(EmotionPatternSearch, OrdersByUtf16CodeUnits) {
    // Where wchar_t has 32 bits, comparing the strings directly would put U+FF01 before U+1F600,
    // the reverse of the order wanted here. Equal strings must give false both ways, as sorting
    // needs a strict order.
    const struct {
        std::wstring a, b;
        bool less;
    } cases[] = {
        {L"/a", L"/aa", true},
        {L"/aa", L"/a", false},
        {L"/a", L"/a", false},
        {L"/B", L"/a", true},
        // U+1F600 is a surrogate pair (0xD83D ...) and sorts before U+FF01.
        {L"\U0001F600", L"\uFF01", true},
        {L"\uFF01", L"\U0001F600", false},
        {L"\uD7FF", L"\U0001F600", true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.less, CEmotionCatalog::PatternLess(c.a, c.b));
}

}  // namespace
