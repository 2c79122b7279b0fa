/*
 * Converts between plain text and its escaped form; both directions use the same table, so they
 * stay each other's reverse.
 */
#include "core/xml_escape.h"

#include <array>

namespace ui {
namespace {

struct Entity {
    wchar_t ch;
    std::wstring_view name;
};
constexpr std::array<Entity, 4> kEntities{{
    {L'&', L"&amp;"}, {L'"', L"&quot;"}, {L'<', L"&lt;"}, {L'>', L"&gt;"}}};

}  // namespace

// Each input character is looked at once, so the '&' of an inserted entity is not escaped again.
std::wstring EscapeXml(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        bool replaced = false;
        for (const Entity& e : kEntities) {
            if (c == e.ch) {
                out += e.name;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += c;
    }
    return out;
}

// A single pass undoes one level: "&amp;lt;" becomes "&lt;", not "<".
std::wstring UnescapeXml(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == L'&') {
            for (const Entity& e : kEntities) {
                // substr shortens at the end of the text, so a cut-off "&am" simply does not match
                // and is copied.
                if (text.substr(i, e.name.size()) == e.name) {
                    out += e.ch;
                    i += e.name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

}  // namespace ui
