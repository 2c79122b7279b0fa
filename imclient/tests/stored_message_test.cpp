/*
 * Turns markup and a character format into the XML text of a stored message with BuildMessageXml
 * and reads it back with ParseMessageXml. The format travels as packed bytes written in Base64.
 * The tests cover the round trip, the exact text written, and what the parser accepts, fills in by
 * default or refuses.
 */
#include "core/stored_message.h"

#include <gtest/gtest.h>

namespace {

ui::CharFormat boldRed() {
    ui::CharFormat f = ui::DefaultCharFormat();
    f.effects = ui::CFE_BOLD;
    f.textColor = 0x0000FF;
    f.faceName = L"黑体";
    return f;
}

TEST(StoredMessage, MarkupAndFormatSurviveTheRoundTrip) {
    const struct {
        std::wstring markup, back;
    } cases[] = {
        {L"你好/wx", L"你好/wx"},
        {L"", L""},
        {L"<font FACE=\"宋体\"><b>a &amp; b</b></font>", L"<font FACE=\"宋体\"><b>a &amp; b</b></font>"},
        {L"line1\vline2", L"line1\r\nline2"},
        {L"  two  blanks\tand tab\n", L"  two  blanks\tand tab\n"},
        {L"]]><message>", L"]]><message>"},
    };
    for (const auto& c : cases) {
        const std::wstring stored = BuildMessageXml(c.markup, ui::PackCharFormat(boldRed()));
        // The old text shows that parsing replaces the output, even when the stored markup is
        // empty.
        std::wstring markup = L"old";
        ui::CharFormat format;
        ASSERT_TRUE(ParseMessageXml(stored, markup, format)) << std::string(stored.begin(), stored.end());
        EXPECT_EQ(c.back, markup);
        EXPECT_EQ(boldRed(), format);
    }
}

TEST(StoredMessage, WritesOneElementWithTwoChildren) {
    ui::CharFormatBytes zero{};
    // The 124 Base64 characters are 31 groups of four, or 93 bytes less one for the padding sign:
    // 92 zero bytes. The CR is written as a reference because a reader would fold a literal CR LF
    // into LF.
    EXPECT_EQ(L"<message><msg-content>a&lt;b&#13;\n</msg-content><char-format>" + std::wstring(123, L'A') +
                  L"=</char-format></message>",
              BuildMessageXml(L"a<b\v", zero));
}

TEST(StoredMessage, ReadsWhatPeersSendAndRefusesTheRest) {
    // The two children may come in either order or be absent, and the first of two contents wins.
    // AAAA decodes to just 3 bytes, too few for a format, so the default is used and the message
    // is still accepted. Another root element or broken XML is refused.
    const struct {
        std::wstring stored;
        bool ok;
        std::wstring markup;
        bool defaultFormat;
    } cases[] = {
        {L"<message><msg-content>x</msg-content></message>", true, L"x", true},
        {L"<message><char-format>AAAA</char-format><msg-content>y</msg-content></message>", true, L"y", true},
        {L"<message/>", true, L"", true},
        {L"<message>\n  <msg-content>z</msg-content>\n</message>", true, L"z", true},
        // A literal CR LF folds into LF as in any XML reader; the writer sends CR as a reference.
        {L"<message><msg-content>a\r\nb</msg-content></message>", true, L"a\nb", true},
        {L"<message><msg-content>a&#13;\nb</msg-content></message>", true, L"a\r\nb", true},
        {L"<message><msg-content>a</msg-content><msg-content>b</msg-content></message>", true, L"a", true},
        {L"<msg><msg-content>x</msg-content></msg>", false, L"", true},
        {L"<message><msg-content>x</message>", false, L"", true},
        {L"<message><msg-content>x</msg-content>", false, L"", true},
        {L"plain text", false, L"", true},
        {L"", false, L"", true},
    };
    for (const auto& c : cases) {
        std::wstring markup;
        // Starting from a non-default format proves that the parser itself writes the default.
        ui::CharFormat format = boldRed();
        EXPECT_EQ(c.ok, ParseMessageXml(c.stored, markup, format)) << std::string(c.stored.begin(), c.stored.end());
        // After a refusal the outputs are not checked, so nothing here fixes their values.
        if (!c.ok) continue;
        EXPECT_EQ(c.markup, markup);
        if (c.defaultFormat) {
            EXPECT_EQ(ui::DefaultCharFormat(), format);
        }
    }
}

}  // namespace
