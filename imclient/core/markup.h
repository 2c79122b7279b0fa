#pragma once
// The message markup of chat messages: its grammar, its node tree, the
// parser and the writer.
//
// Grammar (markup is wide text; the writer and the parser agree on it):
//   markup   := node*
//   node     := text | element
//   text     := any characters but '<'; "&quot;" "&lt;" "&gt;" "&amp;" stand
//               for '"' '<' '>' '&'; any other '&' is itself
//   element  := '<' name attr* ws* ( "/>" | '>' node* "</" name ws* '>' )
//   name     := letter ( letter | digit | '_' | '-' | ':' )*
//   attr     := ws+ name ( ws* '=' ws* value )?      (no value: empty)
//   value    := '"' [^"]* '"' | '\'' [^']* '\'' | bare   (entities as in text)
//   bare     := characters up to a blank, '>' or "/>"
// The elements in use: `font` (FACE, SIZE, COLOR), `b`, `i`, `u`,
// `OBJECT TYPE="IMG" ID="<picture name>"` with the text "[图片]", and `img`.
// Emotions travel as their pattern text inside text nodes.
//
// Reading is lenient so that a message cut anywhere still shows: a '<' that
// does not open a tag is text, a tag cut before its '>' is dropped, an
// element left open is closed at the end, an end tag closes the nearest open
// element of its name (names compared without letter case) and is ignored
// when none is open. Nesting deeper than kMaxMarkupDepth keeps the content
// but drops the deeper tags.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

constexpr std::size_t kMaxMarkupDepth = 64;

class CTagElement;

class CTagNode {
public:
    virtual ~CTagNode() = default;
    virtual std::wstring ToMarkup() const = 0;
    // The next node under the same parent, null after the last.
    CTagNode* NextSibling() const;

private:
    friend class CTagElement;
    CTagElement* m_parent = nullptr;
    std::size_t m_index = 0;
};

class CTagTextNode : public CTagNode {
public:
    explicit CTagTextNode(std::wstring text) : m_text(std::move(text)) {}
    const std::wstring& GetText() const { return m_text; }
    std::wstring ToMarkup() const override;

private:
    std::wstring m_text;  // decoded
};

struct CTagAttribute {
    std::wstring name;
    std::wstring value;  // decoded
    // name="escaped value", or the bare name for an empty value.
    std::wstring ToMarkup() const;
};

class CTagElement : public CTagNode {
public:
    explicit CTagElement(std::wstring name) : m_name(std::move(name)) {}

    const std::wstring& GetName() const { return m_name; }
    // ASCII letter case ignored, as the markup's writers differ in it.
    bool IsNamed(std::wstring_view name) const;

    const std::vector<CTagAttribute>& GetAttributes() const { return m_attributes; }
    // The value of the first attribute named `name` (letter case ignored).
    std::wstring GetAttribute(std::wstring_view name, const std::wstring& fallback = {}) const;
    // Replaces the value of an existing attribute; false when there is none.
    bool SetAttribute(std::wstring_view name, const std::wstring& value);
    void AppendAttribute(std::wstring name, std::wstring value);

    bool HasChildren() const { return !m_children.empty(); }
    CTagNode* FirstChild() const { return m_children.empty() ? nullptr : m_children.front().get(); }
    const std::vector<std::shared_ptr<CTagNode>>& GetChildren() const { return m_children; }
    void AppendChild(std::shared_ptr<CTagNode> child);

    // "<name attrs>children</name>", or "<name attrs/>" without children.
    std::wstring ToMarkup() const override;
    // The children's markup alone.
    std::wstring ChildrenMarkup() const;

private:
    friend class CTagNode;
    std::wstring m_name;
    std::vector<CTagAttribute> m_attributes;
    std::vector<std::shared_ptr<CTagNode>> m_children;
};

// The element named "img".
class CTagImageElement : public CTagElement {
public:
    CTagImageElement() : CTagElement(L"img") {}
    explicit CTagImageElement(std::wstring name) : CTagElement(std::move(name)) {}
};

// The parsed nodes of one markup text, in order. Its markup is that of its
// children alone.
class CTagNodeCollection : public CTagElement {
public:
    CTagNodeCollection() : CTagElement(std::wstring()) {}
    std::wstring ToMarkup() const override { return ChildrenMarkup(); }
};

// Parses any text; never fails (see the reading rules above).
std::shared_ptr<CTagNodeCollection> ParseMarkup(std::wstring_view markup);

}  // namespace ui
