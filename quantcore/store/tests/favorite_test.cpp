// Favourite formulas: defaults, the cap of eight and the file.

#include <fstream>

#include <gtest/gtest.h>

#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula_tree.h"
#include "store_fixture.h"

using List = std::list<std::wstring>;

TEST(Favorites, MissingFileGivesDefaults) {
    store_test::TempDir dir;
    CFavoriteFormulaMgr m;
    // The folder is new and holds no such file; load then fills in the eight defaults in this
    // order.
    m.load(dir.file("favorite.fal"));
    EXPECT_EQ(m.get_favorite_list(), (List{L"MA", L"SAR", L"VOL", L"MACD", L"KDJ", L"DMI", L"RSI", L"BIAS"}));
}

TEST(Favorites, CapAndOrder) {
    CFavoriteFormulaMgr m;
    m.replace_favorite_list({L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H"});
    // Eight entries are the limit for favorite, so a ninth is refused and the list stays as it
    // was.
    EXPECT_FALSE(m.favorite(L"I"));
    EXPECT_EQ(m.get_favorite_list().size(), 8u);
    EXPECT_FALSE(m.favorite(L"C"));
    m.unfavorite(L"C");
    m.unfavorite(L"ZZ");
    EXPECT_TRUE(m.favorite(L"I"));
    EXPECT_EQ(m.get_favorite_list().front(), L"I");
    EXPECT_TRUE(m.is_favorite(L"I"));
    EXPECT_FALSE(m.is_favorite(L"i"));
    // The limit is checked by favorite and not here; repeated names are kept as well.
    m.replace_favorite_list(List(12, L"X"));  // any length
    EXPECT_EQ(m.get_favorite_list().size(), 12u);
}

TEST(Favorites, FileWordsAndRoundTrip) {
    store_test::TempDir dir;
    const std::wstring path = dir.file("favorite.fal");
    // Blanks and line ends both separate names.
    std::ofstream(formula_file_path(path)) << "MACD KDJ\n";
    CFavoriteFormulaMgr m;
    m.load(path);
    EXPECT_EQ(m.get_favorite_list(), (List{L"MACD", L"KDJ"}));
    // Loading appends without looking for duplicates, so two names read twice make four.
    m.load(path);  // not cleared first
    EXPECT_EQ(m.get_favorite_list().size(), 4u);

    CFavoriteFormulaMgr w;
    w.replace_favorite_list({L"均线", L"MACD"});
    w.save(path);
    std::vector<uint8_t> bytes;
    quantcore::readWholeFile(formula_file_path(path), bytes);
    const std::string expected = "\xBE\xF9\xCF\xDF\r\nMACD\r\n";  // GBK, CR LF
    // The names are stored in GBK, so the two characters of 均线 take four bytes, and the last name
    // is followed by a line end too.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    CFavoriteFormulaMgr r;
    r.load(path);
    EXPECT_EQ(r.get_favorite_list(), (List{L"均线", L"MACD"}));
}
