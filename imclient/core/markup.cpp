/*
 * Turns message markup into a tree of text and element nodes and writes such a tree back. The
 * parser collects text up to each '<', lets the reader judge what stands there, and hangs the
 * result under the innermost open element. Entities are decoded on reading and escaped again on
 * writing, so the tree holds plain text. Parents own their children, while children point back
 * with a bare pointer and their index.
 */
#include "core/markup.h"

#include "core/xml_escape.h"

namespace ui {
namespace {

bool isAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool isNameChar(wchar_t c) {
    return isAsciiLetter(c) || (c >= L'0' && c <= L'9') || c == L'_' || c == L'-' || c == L':';
}
bool isSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
wchar_t lowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool equalsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// One tag read from position `pos` (just after '<').
struct Tag {
    // Invalid is the default, so `return {}` in the reader means that the '<' is ordinary text;
    // Cut means that the text ended inside the tag.
    enum Kind { Invalid, Cut, Start, End } kind = Invalid;
    std::wstring name;
    std::vector<CTagAttribute> attributes;
    bool selfClosing = false;
    std::size_t end = 0;  // position after '>'
};

// Keeps no position of its own: the caller passes one in and, after a Start or End tag, goes on
// from `Tag::end`. It only views the text, which must outlive it.
class Reader {
public:
    explicit Reader(std::wstring_view text) : m_text(text) {}

    Tag readTag(std::size_t pos) const {
        Tag tag;
        if (pos < m_text.size() && m_text[pos] == L'/') {
            tag.kind = Tag::End;
            ++pos;
        } else {
            tag.kind = Tag::Start;
        }
        if (pos >= m_text.size()) return cut();
        if (!isAsciiLetter(m_text[pos])) return {};
        tag.name = readName(pos);
        for (;;) {
            // Lets the check below refuse an attribute with no blank before it: in `a="1"b="2"`
            // the second name starts right at `beforeSpace`, so the whole tag counts as text.
            const std::size_t beforeSpace = pos;
            skipSpace(pos);
            if (pos >= m_text.size()) return cut();
            const wchar_t c = m_text[pos];
            if (c == L'>') {
                tag.end = pos + 1;
                return tag;
            }
            if (c == L'/' && tag.kind == Tag::Start) {
                if (pos + 1 >= m_text.size()) return cut();
                if (m_text[pos + 1] != L'>') return {};
                tag.selfClosing = true;
                tag.end = pos + 2;
                return tag;
            }
            if (tag.kind == Tag::End || pos == beforeSpace || !isAsciiLetter(c)) return {};
            CTagAttribute attribute;
            attribute.name = readName(pos);
            // Looks past blanks for '=' without moving `pos`. When there is none, as in `a b`, the
            // blank stays unread and still separates the next attribute.
            std::size_t afterName = pos;
            skipSpace(afterName);
            if (afterName < m_text.size() && m_text[afterName] == L'=') {
                pos = afterName + 1;
                skipSpace(pos);
                if (pos >= m_text.size()) return cut();
                const wchar_t quote = m_text[pos];
                std::size_t valueEnd;
                if (quote == L'"' || quote == L'\'') {
                    valueEnd = m_text.find(quote, pos + 1);
                    if (valueEnd == std::wstring_view::npos) return cut();
                    attribute.value = UnescapeXml(m_text.substr(pos + 1, valueEnd - pos - 1));
                    pos = valueEnd + 1;
                } else {
                    valueEnd = pos;
                    // A '/' ends a bare value only when '>' follows: `src=a/b/>` gives "a/b" and
                    // then a self-closing tag.
                    while (valueEnd < m_text.size() && !isSpace(m_text[valueEnd]) && m_text[valueEnd] != L'>' &&
                           m_text.substr(valueEnd, 2) != L"/>")
                        ++valueEnd;
                    if (valueEnd >= m_text.size()) return cut();
                    attribute.value = UnescapeXml(m_text.substr(pos, valueEnd - pos));
                    pos = valueEnd;
                }
            } else if (afterName >= m_text.size()) {
                return cut();
            }
            tag.attributes.push_back(std::move(attribute));
        }
    }

private:
    static Tag cut() {
        Tag t;
        t.kind = Tag::Cut;
        return t;
    }
    std::wstring readName(std::size_t& pos) const {
        const std::size_t start = pos;
        while (pos < m_text.size() && isNameChar(m_text[pos])) ++pos;
        return std::wstring(m_text.substr(start, pos - start));
    }
    void skipSpace(std::size_t& pos) const {
        while (pos < m_text.size() && isSpace(m_text[pos])) ++pos;
    }

    std::wstring_view m_text;
};

std::shared_ptr<CTagElement> makeElement(Tag& tag) {
    std::shared_ptr<CTagElement> element = equalsNoCase(tag.name, L"img")
                                               ? std::make_shared<CTagImageElement>(tag.name)
                                               : std::make_shared<CTagElement>(tag.name);
    for (CTagAttribute& a : tag.attributes) element->AppendAttribute(std::move(a.name), std::move(a.value));
    return element;
}

}  // namespace

// Relies on `m_index` being the node's place in the parent's list, which holds because children
// are only appended. A node without a parent gets null.
CTagNode* CTagNode::NextSibling() const {
    if (m_parent == nullptr || m_index + 1 >= m_parent->m_children.size()) return nullptr;
    return m_parent->m_children[m_index + 1].get();
}

std::wstring CTagTextNode::ToMarkup() const { return EscapeXml(m_text); }

std::wstring CTagAttribute::ToMarkup() const {
    if (value.empty()) return name;
    return name + L"=\"" + EscapeXml(value) + L"\"";
}

bool CTagElement::IsNamed(std::wstring_view name) const { return equalsNoCase(m_name, name); }

// An attribute that is present but empty gives the empty text, not `fallback`.
std::wstring CTagElement::GetAttribute(std::wstring_view name, const std::wstring& fallback) const {
    for (const CTagAttribute& a : m_attributes)
        if (equalsNoCase(a.name, name)) return a.value;
    return fallback;
}

// Changes the first match, the one `GetAttribute` reads; later duplicates keep their values.
bool CTagElement::SetAttribute(std::wstring_view name, const std::wstring& value) {
    for (CTagAttribute& a : m_attributes) {
        if (equalsNoCase(a.name, name)) {
            a.value = value;
            return true;
        }
    }
    return false;
}

void CTagElement::AppendAttribute(std::wstring name, std::wstring value) {
    m_attributes.push_back(CTagAttribute{std::move(name), std::move(value)});
}

// `child` must not be null, nor already sit under another parent, because its parent link and
// index are overwritten.
void CTagElement::AppendChild(std::shared_ptr<CTagNode> child) {
    child->m_parent = this;
    child->m_index = m_children.size();
    m_children.push_back(std::move(child));
}

std::wstring CTagElement::ChildrenMarkup() const {
    std::wstring out;
    for (const auto& child : m_children) out += child->ToMarkup();
    return out;
}

// Nested elements are written by recursion through `ChildrenMarkup`. An element read from
// `<b></b>` has no children and comes out as `<b/>`.
std::wstring CTagElement::ToMarkup() const {
    std::wstring out = L"<" + m_name;
    for (const CTagAttribute& a : m_attributes) out += L" " + a.ToMarkup();
    if (m_children.empty()) return out + L"/>";
    return out + L">" + ChildrenMarkup() + L"</" + m_name + L">";
}

std::shared_ptr<CTagNodeCollection> ParseMarkup(std::wstring_view markup) {
    auto root = std::make_shared<CTagNodeCollection>();
    // The path of open elements, with the root at index 0. Bare pointers suffice because the tree
    // under `root` owns the elements.
    std::vector<CTagElement*> open{root.get()};
    std::vector<std::wstring> dropped;  // start tags beyond the depth limit
    std::wstring rawText;
    // Decodes a whole run of text into one node. It must run before a tag changes the tree, so
    // that the text lands in the element it stood in and ahead of the new one.
    auto flushText = [&] {
        if (rawText.empty()) return;
        open.back()->AppendChild(std::make_shared<CTagTextNode>(UnescapeXml(rawText)));
        rawText.clear();
    };
    const Reader reader(markup);
    std::size_t pos = 0;
    while (pos < markup.size()) {
        const std::size_t lt = markup.find(L'<', pos);
        if (lt == std::wstring_view::npos) {
            rawText += markup.substr(pos);
            break;
        }
        rawText += markup.substr(pos, lt - pos);
        Tag tag = reader.readTag(lt + 1);
        if (tag.kind == Tag::Cut) break;  // the rest was cut mid-tag
        if (tag.kind == Tag::Invalid) {
            // The '<' joins the run and scanning resumes just after it, so "a<3" becomes a single
            // text node.
            rawText += L'<';
            pos = lt + 1;
            continue;
        }
        pos = tag.end;
        flushText();
        if (tag.kind == Tag::Start) {
            // `open` counts the root, so the limit of 64 is met at 65 entries: 64 nested elements
            // are kept, and the tag of a 65th is dropped while its content goes into the 64th. A
            // self-closing tag is not recorded, as no end tag will follow it.
            if (open.size() > kMaxMarkupDepth) {
                if (!tag.selfClosing) dropped.push_back(tag.name);
                continue;
            }
            auto element = makeElement(tag);
            CTagElement* raw = element.get();
            open.back()->AppendChild(std::move(element));
            if (!tag.selfClosing) open.push_back(raw);
            continue;
        }
        // Comes before the search below, so that the end tag of a dropped element does not close a
        // kept one of the same name.
        if (!dropped.empty() && equalsNoCase(dropped.back(), tag.name)) {
            dropped.pop_back();
            continue;
        }
        // Searches from the innermost element outwards and stops before the root, which stays
        // open. With root, b and i open, "</b>" matches at index 1, and the resize closes i along
        // with b.
        for (std::size_t i = open.size(); i-- > 1;) {
            if (open[i]->IsNamed(tag.name)) {
                open.resize(i);
                break;
            }
        }
    }
    flushText();
    return root;
}

}  // namespace ui
