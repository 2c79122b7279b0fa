// The texts of the view's requests taken apart, and texts handed over with
// posted messages.

#include "terminal/shell/view_requests.h"

#include <gtest/gtest.h>

#include "terminal/shell/owned_text.h"

namespace {

using namespace shell;

TEST(ViewRequestsTest, HashFieldsCollapseRunsOfSeparators) {
    // Empty fields are dropped, at the end too: the text has five pieces between its separators
    // and three are kept.
    EXPECT_EQ(SplitHashFields(L"1#2##text#"), (std::vector<std::wstring>{L"1", L"2", L"text"}));
    EXPECT_EQ(SplitHashFields(L"##"), std::vector<std::wstring>{});
    // Only the first # divides. Later ones stay in the second part, and a text without one gives
    // no result rather than an empty half.
    const auto parts = SplitAtFirstHash(L"http://a/b#c#新闻");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first, L"http://a/b");
    EXPECT_EQ(parts->second, L"c#新闻");
    EXPECT_FALSE(SplitAtFirstHash(L"no separator"));
}

TEST(ViewRequestsTest, PageHintsAndOpenGoodsRequests) {
    // Indexed by the digit. The mapping cannot be turned round: 2 and 8 both give 4, 7 and 9 both
    // give 5.
    const int hints[] = {0, 1, 4, 7, 8, 6, 9, 5, 4, 5};
    for (int d = 0; d <= 9; ++d) EXPECT_EQ(PageHintOfDigit(std::to_wstring(d)), hints[d]);
    EXPECT_FALSE(PageHintOfDigit(L"12"));
    EXPECT_FALSE(PageHintOfDigit(L"x"));

    struct Row {
        const wchar_t* text;
        bool ok;
        const wchar_t* code;
        const wchar_t* market;
    };
    // Empty fields count here, unlike in SplitHashFields: "1##" has both separators and passes
    // with empty code and market, while "1#600000" lacks the second and is refused.
    const Row rows[] = {
        {L"2#600000#1", true, L"600000", L"1"},
        {L"1##", true, L"", L""},
        {L"1#600000#1#extra", true, L"600000", L"1#extra"},  // the market is the whole rest
        {L"1#600000", false, nullptr, nullptr},
        {L"1#0123456789012345678901234567890#1", false, nullptr, nullptr},  // 31 characters
    };
    for (const Row& r : rows) {
        const auto parsed = ParseOpenGoods(r.text);
        ASSERT_EQ(parsed.has_value(), r.ok) << r.text;
        // Refused rows carry null pointers, which the string comparisons below would read through.
        if (!r.ok) continue;
        EXPECT_EQ(parsed->code, r.code);
        EXPECT_EQ(parsed->market, r.market);
    }
    // The largest 32-bit value is accepted; one more must be refused, not wrapped to 0.
    EXPECT_EQ(ParseMarket(L"4294967295"), 4294967295u);
    for (const wchar_t* bad : {L"", L"-1", L"1x", L"4294967296", L"1#extra"}) EXPECT_FALSE(ParseMarket(bad)) << bad;
}

TEST(ViewRequestsTest, CloudIndexItemsNeedAnObjectWithAType) {
    const auto item = ParseCloudIndexItem(R"({"begintime":"1","type":3,"indexid":7,"indexname":"趋势","user":"u","indexclass":1})");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type, 3);
    EXPECT_EQ(item->name, L"趋势(云)");
    // A type of 0 is refused just as a missing one is.
    for (const char* bad : {R"({"type":0,"indexname":"x"})", R"({"indexname":"x"})", R"([1,2])", "not json", ""})
        EXPECT_FALSE(ParseCloudIndexItem(bad)) << bad;
}

TEST(ViewRequestsTest, BlogAddressesNameTheWholeUserId) {
    EXPECT_EQ(BlogAddress(L"http://t", 0), L"http://t/home.html");
    // Low 32 bits with the top bit set stay unsigned.
    EXPECT_EQ(BlogAddress(L"http://t", 0x80000001u), L"http://t/2147483649");
    // 5 * 4294967296 + 1 = 21474836481; an id cut to 32 bits would name user 1 instead.
    EXPECT_EQ(BlogAddress(L"http://t", (std::uint64_t{5} << 32) | 1), L"http://t/21474836481");
}

TEST(OwnedTextTest, ATextIsTakenOnceAndForeignNumbersNameNothing) {
    const std::uintptr_t value = MakeOwnedText(L"地址#新闻");
    auto taken = TakeOwnedText(value);
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, L"地址#新闻");
    // Taking a text uses up its number, so a second take finds nothing.
    EXPECT_FALSE(TakeOwnedText(value)) << "taken already";
    EXPECT_FALSE(TakeOwnedText(0));
    EXPECT_FALSE(TakeOwnedText(0x12345678)) << "a number from another program";
}

}  // namespace
