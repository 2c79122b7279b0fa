/*
 * Parses chat markup into a node tree and checks both the tree's shape and the markup it writes
 * back. Trees are compared through outline(), which flattens a sibling chain and its children into
 * one string, so a whole structure fits in one table row. The cases run from well-formed markup
 * through lenient reading, input cut short and nesting past the limit to writing, attribute access
 * and the objects a message is built from. Reading undoes the entities and writing puts them back,
 * so several cases depend on the two agreeing.
 */
#include "core/markup.h"

#include <gtest/gtest.h>

#include "core/emotion.h"
#include "core/message_object.h"

namespace {

// A compact outline of a node tree: elements as name[attr=value,...](children),
// text nodes in quotes.
std::wstring outline(const ui::CTagNode* node) {
    std::wstring out;
    // Siblings are walked in this loop and children by recursion, so a null first child gives an
    // empty string. That is why empty markup is expected as L"".
    for (; node != nullptr; node = node->NextSibling()) {
        if (!out.empty()) out += L' ';
        if (auto* text = dynamic_cast<const ui::CTagTextNode*>(node)) {
            out += L"'" + text->GetText() + L"'";
            continue;
        }
        auto* element = dynamic_cast<const ui::CTagElement*>(node);
        out += element->GetName();
        // The "!" marks a node built as the image class, which the tag name alone would not show.
        if (dynamic_cast<const ui::CTagImageElement*>(node)) out += L"!";
        if (!element->GetAttributes().empty()) {
            out += L'[';
            // Each attribute ends in ';', and one without a value still gets its '=', hence
            // "bare=;" in the table.
            for (const auto& a : element->GetAttributes()) out += a.name + L"=" + a.value + L";";
            out += L']';
        }
        if (element->HasChildren()) out += L"(" + outline(element->FirstChild()) + L")";
    }
    return out;
}

TEST(Markup, ParsesTheGrammar) {
    const struct {
        std::wstring markup;
        std::wstring tree;
    } cases[] = {
        {L"", L""},
        {L"hello", L"'hello'"},
        {L"a &lt;b&gt; &amp; &quot;c&quot; &apos; &", L"'a <b> & \"c\" &apos; &'"},
        {L"<font FACE=\"宋体\" SIZE=\"9\" COLOR=\"#ff0000\"><b><i><u>红</u></i></b></font>",
         L"font[FACE=宋体;SIZE=9;COLOR=#ff0000;](b(i(u('红'))))"},
        {L"看/wx<OBJECT TYPE=\"IMG\" ID=\"0a1b.png\">[图片]</OBJECT>后",
         L"'看/wx' OBJECT[TYPE=IMG;ID=0a1b.png;]('[图片]') '后'"},
        {L"<img src='a&amp;b.gif' border=0/>", L"img![src=a&b.gif;border=0;]"},
        {L"<IMG SRC=\"x\">", L"IMG![SRC=x;]"},
        {L"<br/>x<br />", L"br 'x' br"},
        {L"<font bare>t</font>", L"font[bare=;]('t')"},
        {L"<b>x</B>y", L"b('x') 'y'"},
        // Lenient reading.
        {L"1 < 2 <3", L"'1 < 2 <3'"},
        {L"<b>open", L"b('open')"},
        {L"<b>x</i>y</b>z", L"b('x' 'y') 'z'"},
        {L"<b><i>x</b>y", L"b(i('x')) 'y'"},
        {L"x</b>y", L"'x' 'y'"},
        {L"<a @>t", L"'<a @>t'"},
        {L"<ax=1>t", L"'<ax=1>t'"},
    };
    for (const auto& c : cases) {
        // Tag names match without regard to case, so </B> closes <b>. A closing tag with no open
        // partner is dropped but still splits the text around it, while one that matches an outer
        // element also closes the elements inside it.
        const auto nodes = ui::ParseMarkup(c.markup);
        EXPECT_EQ(c.tree, outline(nodes->FirstChild())) << std::string(c.markup.begin(), c.markup.end());
    }
}

TEST(Markup, MarkupCutAnywhereStillParses) {
    const std::wstring full =
        L"前<font FACE=\"宋体\" COLOR='1'><b>粗</b><OBJECT TYPE=\"IMG\" ID=\"a.png\">[图片]</OBJECT></font>";
    // The bound is inclusive, so the last round parses the uncut text and the first an empty one.
    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
        const auto nodes = ui::ParseMarkup(full.substr(0, cut));
        const std::wstring written = nodes->ToMarkup();
        // Whatever was read writes back to markup that reads the same again.
        EXPECT_EQ(written, ui::ParseMarkup(written)->ToMarkup()) << cut;
    }
    // A tag the input ends in the middle of is dropped, and elements already open are closed. This
    // differs from "2 <3" in the grammar cases, where the '<' cannot start a tag and stays as
    // text.
    const struct {
        std::wstring markup;
        std::wstring tree;
    } cut[] = {
        {L"前<fo", L"'前'"},
        {L"前<font FACE=\"宋", L"'前'"},
        {L"前<font FACE=宋体", L"'前'"},
        {L"前<font FACE", L"'前'"},
        {L"前<b>粗</", L"'前' b('粗')"},
        {L"前<b>粗</b", L"'前' b('粗')"},
        {L"前<br/", L"'前'"},
        {L"<", L""},
    };
    for (const auto& c : cut)
        EXPECT_EQ(c.tree, outline(ui::ParseMarkup(c.markup)->FirstChild())) << std::string(c.markup.begin(), c.markup.end());
}

TEST(Markup, DeepNestingKeepsContentButNotTheDeeperTags) {
    std::wstring markup;
    // Ten levels more than the parser keeps, so the innermost ten <b> tags must vanish while the x
    // inside them stays.
    const std::size_t depth = ui::kMaxMarkupDepth + 10;
    for (std::size_t i = 0; i < depth; ++i) markup += L"<b>";
    markup += L"x";
    for (std::size_t i = 0; i < depth; ++i) markup += L"</b>";
    markup += L"<i>after</i>";
    const auto nodes = ui::ParseMarkup(markup);
    std::size_t levels = 0;
    const ui::CTagNode* node = nodes->FirstChild();
    // The cast gives null for a text node as well as for a null pointer, which is why the loop's
    // end is followed by a check that text was reached.
    while (auto* element = dynamic_cast<const ui::CTagElement*>(node)) {
        ++levels;
        node = element->FirstChild();
    }
    EXPECT_EQ(ui::kMaxMarkupDepth, levels);
    ASSERT_NE(nullptr, dynamic_cast<const ui::CTagTextNode*>(node));
    EXPECT_EQ(L"x", static_cast<const ui::CTagTextNode*>(node)->GetText());
    // <i> must land beside the outermost <b>, which shows that the closing tags unwound all the
    // levels.
    ASSERT_NE(nullptr, nodes->FirstChild()->NextSibling());
    EXPECT_EQ(L"i('after')", outline(nodes->FirstChild()->NextSibling()));
}

TEST(Markup, WritesElementsAttributesAndText) {
    const struct {
        std::wstring markup;
        std::wstring written;
    } cases[] = {
        {L"<b>x</b>", L"<b>x</b>"},
        {L"<br>", L"<br/>"},
        {L"<img src='a&quot;b' alt>", L"<img src=\"a&quot;b\" alt/>"},
        {L"a<b & \"c\">", L"a&lt;b &amp; &quot;c&quot;&gt;"},
        {L"<font  FACE = \"x\" >t</font >", L"<font FACE=\"x\">t</font>"},
        {L"<OBJECT TYPE=\"IMG\" ID=\"a.png\">[图片]</OBJECT>", L"<OBJECT TYPE=\"IMG\" ID=\"a.png\">[图片]</OBJECT>"},
    };
    // Writing normalises: spare blanks go, single quotes become double, an empty <br> gets its
    // slash and an attribute without a value is written bare. The case of names is kept.
    for (const auto& c : cases) EXPECT_EQ(c.written, ui::ParseMarkup(c.markup)->ToMarkup());
}

TEST(Markup, AttributesReadWithDefaultAndSetOnlyWhenPresent) {
    const auto nodes = ui::ParseMarkup(L"<OBJECT TYPE=\"IMG\" ID=\"a.png\">[图片]</OBJECT>");
    auto* element = dynamic_cast<ui::CTagElement*>(nodes->FirstChild());
    ASSERT_NE(nullptr, element);
    EXPECT_TRUE(element->IsNamed(L"object"));
    EXPECT_EQ(L"a.png", element->GetAttribute(L"id"));
    EXPECT_EQ(L"none", element->GetAttribute(L"SRC", L"none"));
    EXPECT_TRUE(element->SetAttribute(L"ID", L"b<1>.png"));
    // Setting a missing attribute changes nothing, so SRC is absent from the markup expected
    // below; AppendAttribute is the call that adds one.
    EXPECT_FALSE(element->SetAttribute(L"SRC", L"x"));
    element->AppendAttribute(L"W", L"");
    EXPECT_EQ(L"<OBJECT TYPE=\"IMG\" ID=\"b&lt;1&gt;.png\" W>[图片]</OBJECT>", element->ToMarkup());
}

TEST(Markup, MessageObjectsWriteTheirMarkup) {
    const CDirectSendImage image(L"d41d8cd98f00b204e9800998ecf8427e.png");
    EXPECT_TRUE(image.IsUploadObject());
    EXPECT_EQ(L"d41d8cd98f00b204e9800998ecf8427e.png", image.GetObjectId());
    EXPECT_EQ(L"<OBJECT TYPE=\"IMG\" ID=\"d41d8cd98f00b204e9800998ecf8427e.png\">[图片]</OBJECT>", image.ToMarkup());
    // Without the escaping, the quote in the ID would end the attribute and the '>' would end the
    // tag.
    EXPECT_EQ(L"<OBJECT TYPE=\"IMG\" ID=\"a&quot;&gt;.png\">[图片]</OBJECT>", CDirectSendImage(L"a\">.png").ToMarkup());

    const ui::CSystemEmotion emotion(L"<&\">", L"odd", L"");
    EXPECT_EQ(L"&lt;&amp;&quot;&gt;", emotion.ToMarkup());
    // The receiver reads the escaped pattern back as the pattern text.
    const auto nodes = ui::ParseMarkup(emotion.ToMarkup());
    auto* text = dynamic_cast<ui::CTagTextNode*>(nodes->FirstChild());
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(L"<&\">", text->GetText());
}

}  // namespace
