/*
 * Runs SplitUrls over a table of texts and compares the ordered pieces, each paired with a flag
 * that is true for a link. Joined together, the expected pieces give back the input, blanks
 * included.
 */
#include "core/split_urls.h"

#include <gtest/gtest.h>

namespace {

using Pairs = std::vector<std::pair<std::wstring, bool>>;

TEST(SplitUrls, FindsLinksOfEveryForm) {
    // A link runs on over ASCII punctuation, even a final comma, and ends at a blank, an angle
    // bracket, a double quote or a Chinese character. Prefixes match in lower case only, and www
    // needs its dot.
    const struct {
        std::wstring text;
        Pairs pairs;
    } cases[] = {
        {L"", {}},
        {L"no link here", {{L"no link here", false}}},
        {L"a www.x.cn/p?q=1 b", {{L"a ", false}, {L"www.x.cn/p?q=1", true}, {L" b", false}}},
        {L"https://h:8080/a_b.c?d=e&f=%20#g~@(x)!", {{L"https://h:8080/a_b.c?d=e&f=%20#g~@(x)!", true}}},
        {L"ftp://f.cn", {{L"ftp://f.cn", true}}},
        {L"mailto:me@x.cn,", {{L"mailto:me@x.cn,", true}}},
        {L"http://a.cn<b>", {{L"http://a.cn", true}, {L"<b>", false}}},
        {L"http://a.cn\"x", {{L"http://a.cn", true}, {L"\"x", false}}},
        {L"http://a.cn中文", {{L"http://a.cn", true}, {L"中文", false}}},
        {L"x http://a.cn http://b.cn", {{L"x ", false}, {L"http://a.cn", true}, {L" ", false}, {L"http://b.cn", true}}},
        // A prefix without a host character is no link; the search goes on.
        {L"http:// www.", {{L"http:// www.", false}}},
        {L"http://.cn www.y", {{L"http://.cn ", false}, {L"www.y", true}}},
        {L"HTTP://A.CN", {{L"HTTP://A.CN", false}}},
        {L"wwwx.cn", {{L"wwwx.cn", false}}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.pairs, ui::SplitUrls(c.text)) << std::string(c.text.begin(), c.text.end());
}

}  // namespace
