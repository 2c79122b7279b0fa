#include "core/script_text.h"

#include <string>

#include <gtest/gtest.h>

#include "text/text.h"

namespace {

TEST(QuoteJsString, EscapesBackslashQuoteAndLineBreaks) {
    struct Case {
        std::string text;
        std::string literal;
    } const cases[] = {
        {"", "\"\""},
        {"abc", "\"abc\""},
        {"\\\"", "\"\\\\\\\"\""},  // backslash then quote: two backslashes, backslash, quote
        {"a\nb", "\"a\\nb\""},
        {"a\r\nb", "\"a\\r\\nb\""},
        {"\\n", "\"\\\\n\""},  // an escaped-looking text is not escaped twice
        {"it's\ttab", "\"it's\ttab\""},  // single quotes and other controls pass
        {"\xE4\xB8\xAD\xE6\x96\x87", "\"\xE4\xB8\xAD\xE6\x96\x87\""},
    };
    for (const Case& c : cases) EXPECT_EQ(QuoteJsString(c.text), c.literal) << c.text;
}

TEST(PasteText, CutToTheLimitOnACharacterBoundary) {
    const std::wstring latin(3000, L'a');
    const std::wstring chinese(600, L'中');  // 1200 bytes in the system code page
    struct Case {
        std::wstring clipboard;
        std::wstring pasted;
    } const cases[] = {
        {L"", L""},
        {L"short 中文", L"short 中文"},
        {latin, latin.substr(0, 1024)},
        {chinese, chinese.substr(0, 512)},
        // 1023 Latin bytes then a double-byte character that would end one
        // byte past the limit: it is dropped whole.
        {std::wstring(1023, L'x') + L"中b", std::wstring(1023, L'x')},
        {std::wstring(1022, L'x') + L"中b", std::wstring(1022, L'x') + L"中"},
    };
    for (const Case& c : cases) {
        const std::wstring pasted = browserhost::limitPasteText(c.clipboard);
        EXPECT_EQ(pasted, c.pasted) << c.clipboard.size();
        EXPECT_LE(plat::text::toGbk(pasted).size(), browserhost::kPasteLimitBytes);
        EXPECT_EQ(pasted.find(plat::text::kReplacement), std::wstring::npos);
    }
}

TEST(PasteText, CharactersOutsideTheCodePageArriveAsItsDefault) {
    EXPECT_EQ(browserhost::limitPasteText(L"a\U0001F600b"), L"a?b");
}

}  // namespace
