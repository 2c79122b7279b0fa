/*
 * Writes and reads the XML form of a chat message. Building escapes the markup and encodes the
 * format record as Base64. Parsing runs GLib's markup parser, whose callbacks share one Collected
 * object: onStart picks the target string, onText appends to it and onEnd drops it.
 */
#include "core/stored_message.h"

#include <memory>

#include <glib.h>

#include "core/xml_escape.h"
#include "text/text.h"

namespace {

// The order matters: a character reference written before EscapeXml would have its '&' escaped
// again. "a\vb" ends up as "a&#13;", a line feed and "b".
std::wstring escapeContent(const std::wstring& markup) {
    std::wstring withLines;
    withLines.reserve(markup.size());
    for (wchar_t c : markup) {
        if (c == L'\v')
            withLines += L"\r\n";
        else
            withLines += c;
    }
    std::wstring out;
    for (wchar_t c : ui::EscapeXml(withLines)) {
        if (c == L'\r')
            out += L"&#13;";
        else
            out += c;
    }
    return out;
}

// What the reader collects: the text of the two children of the root.
struct Collected {
    // Number of open elements: 1 inside the root, 2 inside one of its children.
    int depth = 0;
    bool rootIsMessage = false;
    // The string that onText appends to, one of the two below; null while text is to be skipped.
    std::string* current = nullptr;
    std::string content;
    std::string charFormat;
    // A separate flag, so that an empty first msg-content still wins over a second one.
    bool hasContent = false;
};

void onStart(GMarkupParseContext*, const gchar* name, const gchar**, const gchar**, gpointer data, GError**) {
    auto* c = static_cast<Collected*>(data);
    ++c->depth;
    if (c->depth == 1) c->rootIsMessage = std::string_view(name) == "message";
    // A nested element ends the collecting for good, since onEnd does not restore the target:
    // "a<b>c</b>d" in msg-content yields just "a".
    c->current = nullptr;
    if (c->depth != 2 || !c->rootIsMessage) return;
    if (std::string_view(name) == "msg-content" && !c->hasContent) {
        c->hasContent = true;
        c->current = &c->content;
    } else if (std::string_view(name) == "char-format" && c->charFormat.empty()) {
        c->current = &c->charFormat;
    }
}

void onEnd(GMarkupParseContext*, const gchar*, gpointer data, GError**) {
    auto* c = static_cast<Collected*>(data);
    --c->depth;
    c->current = nullptr;
}

void onText(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**) {
    auto* c = static_cast<Collected*>(data);
    if (c->current) c->current->append(text, length);
}

}  // namespace

std::wstring BuildMessageXml(const std::wstring& markup, const ui::CharFormatBytes& format) {
    gchar* base64 = g_base64_encode(format.data(), format.size());
    std::wstring stored = L"<message><msg-content>" + escapeContent(markup) + L"</msg-content><char-format>" +
                          plat::text::fromUtf8(base64) + L"</char-format></message>";
    g_free(base64);
    return stored;
}

bool ParseMessageXml(std::wstring_view stored, std::wstring& markup, ui::CharFormat& format) {
    const std::string utf8 = plat::text::toUtf8(stored);
    Collected collected;
    const GMarkupParser parser{onStart, onEnd, onText, nullptr, nullptr};
    std::unique_ptr<GMarkupParseContext, void (*)(GMarkupParseContext*)> context(
        g_markup_parse_context_new(&parser, GMarkupParseFlags(0), &collected, nullptr),
        g_markup_parse_context_free);
    // The end call is needed to catch input that stops with elements still open.
    const bool parsed = g_markup_parse_context_parse(context.get(), utf8.data(), static_cast<gssize>(utf8.size()), nullptr) &&
                        g_markup_parse_context_end_parse(context.get(), nullptr);
    // On failure both output arguments keep their old values.
    if (!parsed || !collected.rootIsMessage) return false;
    markup = plat::text::fromUtf8(collected.content);
    gsize size = 0;
    guchar* bytes = g_base64_decode(collected.charFormat.c_str(), &size);
    format = ui::UnpackCharFormatOrDefault(std::span<const std::uint8_t>(bytes, size));
    g_free(bytes);
    return true;
}
