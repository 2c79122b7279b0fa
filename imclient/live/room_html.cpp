#include "live/room_html.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/foundation.h"
#include "core/markup.h"
#include "core/stock_db.h"
#include "core/text_ranges.h"
#include "core/xml_escape.h"
#include "net/file_transporter.h"
#include "purple/talvor_account.h"
#include "system/system.h"

namespace {

constexpr std::wstring_view kRoomStockCall = L"OnClickStock";
constexpr std::wstring_view kRoomUrlCall = L"OnClickUrl";
constexpr std::wstring_view kRoomPictureLoaded = L"LoadImg(this)";
constexpr std::wstring_view kRoomScriptHref = L"javascript:;";

// The elements of the message markup and of the page's own messages; any
// other element of a received message is shown as text.
constexpr std::array<std::wstring_view, 14> kRoomHtmlElements = {
    L"font", L"b", L"i", L"u", L"s", L"strong", L"em", L"span", L"p", L"br", L"div", L"img", L"object", L"a"};
// Attributes that carry no script; "href", "onclick" and "onload" pass only
// in the forms this conversion writes itself.
constexpr std::array<std::wstring_view, 10> kRoomHtmlAttributes = {
    L"face", L"size", L"color", L"type", L"id", L"src", L"alt", L"width", L"height", L"title"};

bool roomNameIs(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(x) == std::towlower(y);
           });
}

template <std::size_t N>
bool roomNameIn(const std::array<std::wstring_view, N>& names, std::wstring_view name) {
    return std::any_of(names.begin(), names.end(), [&](std::wstring_view n) { return roomNameIs(n, name); });
}

std::wstring roomLower(std::wstring text) {
    for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// \uXXXX back to characters; any other backslash stays.
std::wstring unescapeRoomScriptArgument(std::wstring_view text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\\' && i + 5 < text.size() && text[i + 1] == L'u' &&
            std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 2,
                        text.begin() + static_cast<std::ptrdiff_t>(i) + 6, [](wchar_t c) { return std::iswxdigit(c); })) {
            out += static_cast<wchar_t>(std::stoi(std::wstring(text.substr(i + 2, 4)), nullptr, 16));
            i += 5;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "OnClickStock('...')" or "OnClickUrl('...')" written again with its
// argument as a string literal; empty for any other script.
std::wstring rebuildRoomClick(std::wstring_view script) {
    for (std::wstring_view call : {kRoomStockCall, kRoomUrlCall}) {
        const std::wstring open = std::wstring(call) + L"('";
        if (script.size() < open.size() + 2 || script.substr(0, open.size()) != open ||
            script.substr(script.size() - 2) != L"')")
            continue;
        const std::wstring_view argument = script.substr(open.size(), script.size() - open.size() - 2);
        return open + EscapeScriptArgument(unescapeRoomScriptArgument(argument)) + L"')";
    }
    return {};
}

std::wstring roomAnchor(std::wstring_view call, const std::wstring& text) {
    return L"<a href=\"javascript:;\" onclick=\"" + ui::EscapeXml(std::wstring(call) + L"('" +
                                                                 EscapeScriptArgument(text) + L"')") +
           L"\">" + EscapeRoomText(text) + L"</a>";
}

// One of our picture names ("am.gif"): letters, digits, '_', '-' and
// dots, not first. No scheme, path or escape that could lead elsewhere.
bool isRoomPictureName(std::wstring_view name) {
    if (name.empty() || name.size() > 64 || name.front() == L'.') return false;
    return std::all_of(name.begin(), name.end(), [](wchar_t c) {
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
               c == L'-' || c == L'.';
    });
}

bool isRegularRoomFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// True when `file` is a file right inside `folder` (after resolving links
// and dots): only pictures the user chose or captured are copied there.
bool isRoomFileIn(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::error_code ec;
    const auto resolved = std::filesystem::weakly_canonical(file, ec);
    if (ec) return false;
    auto base = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return false;
    if (!base.has_filename()) base = base.parent_path();
    return resolved.parent_path() == base;
}

}  // namespace

std::wstring EscapeScriptArgument(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'\'' || c == L'"' || c == L'\\' || c == L'<' || c == L'>' || c == L'&' || c < 0x20 ||
            c == 0x2028 || c == 0x2029) {
            wchar_t code[8];
            std::swprintf(code, 8, L"\\u%04x", static_cast<unsigned>(c) & 0xFFFF);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

std::wstring EscapeRoomText(const std::wstring& text) { return ui::EscapeXml(text); }

// One conversion: the walk of the parsed markup and its scratch state.
class CTalvorHtmlStringPreprocesserImpl::Walk {
public:
    Walk(const CTalvorHtmlStringPreprocesserImpl& owner, const RoomPictureCalls* room, bool outgoing)
        : room_(room), outgoing_(outgoing), temporary_(owner.temporaryFolder()), loading_(owner.loadingPicture()) {}

    std::wstring html;
    std::wstring plainText;
    std::filesystem::path firstPicture;

    void node(ui::CTagNode& node) {
        if (auto* element = dynamic_cast<ui::CTagElement*>(&node)) {
            if (!outgoing_ && !roomNameIn(kRoomHtmlElements, element->GetName())) {
                // Not an element of messages: the page shows it as text.
                html += EscapeRoomText(element->ToMarkup());
                return;
            }
            if (element->HasChildren()) {
                html += L"<" + element->GetName() + attributes(*element) + L">";
                for (const auto& child : element->GetChildren()) this->node(*child);
                html += L"</" + element->GetName() + L">";
                return;
            }
            if (element->IsNamed(L"img")) {
                outgoing_ ? outgoingPicture(*element) : incomingPicture(*element);
                return;
            }
            writeEmpty(*element);
            return;
        }
        if (auto* text = dynamic_cast<ui::CTagTextNode*>(&node)) outgoing_ ? outgoingText(text->GetText())
                                                                           : (void)(html += EscapeRoomText(text->GetText()));
    }

    // Markup whose first node is no element is shown as it stands: every
    // node in its own form, pictures not fetched.
    void verbatim(ui::CTagNodeCollection& nodes) {
        for (const auto& child : nodes.GetChildren()) {
            auto* element = dynamic_cast<ui::CTagElement*>(child.get());
            if (element && !outgoing_ && !roomNameIn(kRoomHtmlElements, element->GetName())) {
                html += EscapeRoomText(element->ToMarkup());
            } else if (element && element->HasChildren()) {
                html += L"<" + element->GetName() + attributes(*element) + L">";
                ui::CTagNodeCollection inner;
                for (const auto& grandchild : element->GetChildren()) inner.AppendChild(grandchild);
                verbatim(inner);
                html += L"</" + element->GetName() + L">";
            } else if (element) {
                writeEmpty(*element);
            } else if (auto* text = dynamic_cast<ui::CTagTextNode*>(child.get())) {
                html += EscapeRoomText(text->GetText());
            }
        }
    }

private:
    // The attributes' markup form; a received message keeps only those
    // without script, and the script forms of this conversion rebuilt.
    // A received "src" passes only when `ownSource`: the picture rule set it
    // to our own file or checked it is one of our picture names. Any other
    // would make every viewer's page fetch an outside address or read a
    // local file.
    // Of a received name given twice only the first, which the rules
    // checked, is kept: a second "src" would pass unchecked.
    std::wstring attributes(const ui::CTagElement& element, bool ownSource = false) const {
        std::wstring out;
        std::vector<std::wstring> seen;
        for (const auto& attribute : element.GetAttributes()) {
            ui::CTagAttribute kept = attribute;
            if (!outgoing_) {
                const std::wstring name = roomLower(attribute.name);
                if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
                seen.push_back(name);
            }
            if (!outgoing_ && !ownSource && roomNameIs(attribute.name, L"src")) continue;
            if (!outgoing_ && !roomNameIn(kRoomHtmlAttributes, attribute.name)) {
                if (roomNameIs(attribute.name, L"href") && attribute.value == kRoomScriptHref) {
                } else if (roomNameIs(attribute.name, L"onload") && attribute.value == kRoomPictureLoaded) {
                } else if (roomNameIs(attribute.name, L"onclick") && !(kept.value = rebuildRoomClick(attribute.value)).empty()) {
                } else {
                    continue;
                }
            }
            out += L" " + kept.ToMarkup();
        }
        return out;
    }

    void writeEmpty(const ui::CTagElement& element, bool ownSource = false) {
        if (!outgoing_ && !roomNameIn(kRoomHtmlElements, element.GetName())) {
            html += EscapeRoomText(element.ToMarkup());
            return;
        }
        html += L"<" + element.GetName() + attributes(element, ownSource) + L"/>";
    }

    void incomingPicture(ui::CTagElement& element) {
        if (element.GetAttribute(L"type") == L"0") {
            // An emotion names its picture of the page's own folder.
            writeEmpty(element, isRoomPictureName(element.GetAttribute(L"src")));
            return;
        }
        const std::wstring picture = roomLower(element.GetAttribute(L"id"));
        // The id names a file of the temporary folder and a stored file of
        // the server: any other form is left out.
        if (!IsPlainFileName(picture)) return;
        std::filesystem::path path = temporary_ / picture;
        if (!PathExists(path) && room_ != nullptr) {
            const std::wstring elementId = NewUuidString();
            element.SetAttribute(L"id", elementId);
            if (room_->addPending) room_->addPending(elementId, picture);
            if (room_->download) room_->download(picture, temporary_);
            path = loading_;
        }
        element.SetAttribute(L"src", path.wstring());
        writeEmpty(element, true);
    }

    void outgoingPicture(ui::CTagElement& element) {
        if (element.GetAttribute(L"type") == L"0") {
            writeEmpty(element);
            return;
        }
        const std::wstring source = element.GetAttribute(L"src");
        const std::wstring picture = element.GetAttribute(L"id");
        if (source.empty() || !isRegularRoomFile(source)) return;
        // Pages never choose what leaves the machine: only the pictures the
        // user chose or captured, copied into the temporary folder under a
        // plain name, are sent.
        if (!isRoomFileIn(source, temporary_) || !IsPlainFileName(picture)) return;
        if (firstPicture.empty()) firstPicture = source;
        if (room_ != nullptr && room_->upload) room_->upload(source, picture);
        element.SetAttribute(L"src", picture);
        element.AppendAttribute(L"onload", std::wstring(kRoomPictureLoaded));
        writeEmpty(element);
    }

    void outgoingText(const std::wstring& text) {
        plainText += text;
        std::vector<TextRange> stocks;
        std::vector<TextRange> links;
        CountStockMentions(text, stocks);
        FindUrls(text, links);
        std::vector<TextRange> all = stocks;
        all.insert(all.end(), links.begin(), links.end());
        std::vector<TextRange> merged;
        if (!all.empty()) MergeRanges(all, merged);
        std::size_t position = 0;
        for (const auto& [first, last] : merged) {
            const auto begin = static_cast<std::size_t>(first);
            const auto end = static_cast<std::size_t>(last) + 1;
            if (begin < position || end > text.size()) continue;
            html += EscapeRoomText(text.substr(position, begin - position));
            const bool link = std::find(links.begin(), links.end(), TextRange{first, last}) != links.end();
            html += roomAnchor(link ? kRoomUrlCall : kRoomStockCall, text.substr(begin, end - begin));
            position = end;
        }
        html += EscapeRoomText(text.substr(std::min(position, text.size())));
    }

    const RoomPictureCalls* room_;
    bool outgoing_;
    std::filesystem::path temporary_;
    std::filesystem::path loading_;
};

CTalvorHtmlStringPreprocesserImpl& CTalvorHtmlStringPreprocesserImpl::Instance() {
    static CTalvorHtmlStringPreprocesserImpl instance;
    return instance;
}

void CTalvorHtmlStringPreprocesserImpl::SetFolders(std::filesystem::path temporary,
                                                   std::filesystem::path loadingPicture) {
    temporary_ = std::move(temporary);
    loading_ = std::move(loadingPicture);
}

void CTalvorHtmlStringPreprocesserImpl::SetSharePoster(SharePoster poster) { poster_ = std::move(poster); }

std::filesystem::path CTalvorHtmlStringPreprocesserImpl::temporaryFolder() const {
    return temporary_.empty() ? GetTempFolder() : temporary_;
}

std::filesystem::path CTalvorHtmlStringPreprocesserImpl::loadingPicture() const {
    return loading_.empty() ? plat::sys::programFolder() / "pixmaps" / "Images" / "LoadingImage.gif" : loading_;
}

std::wstring CTalvorHtmlStringPreprocesserImpl::ToRoomHtml(const RoomPictureCalls* room, const std::wstring& markup) {
    if (markup.empty()) return {};
    Walk walk(*this, room, false);
    const auto nodes = ui::ParseMarkup(markup);
    if (auto* first = dynamic_cast<ui::CTagElement*>(nodes->FirstChild())) walk.node(*first);
    else walk.verbatim(*nodes);
    return walk.html;
}

std::wstring CTalvorHtmlStringPreprocesserImpl::ToRoomMessage(const RoomPictureCalls* room, const std::wstring& markup,
                                                              bool share) {
    if (markup.empty()) return {};
    Walk walk(*this, room, true);
    const auto nodes = ui::ParseMarkup(markup);
    if (auto* first = dynamic_cast<ui::CTagElement*>(nodes->FirstChild())) walk.node(*first);
    else walk.verbatim(*nodes);
    if (share) {
        const std::wstring text = walk.plainText.empty() ? std::wstring(L"#分享图片#") : walk.plainText;
        const std::wstring chat = room ? room->roomName : std::wstring();
        if (poster_) {
            poster_(text, walk.firstPicture, chat);
        } else {
            std::wstring error;  // the post's outcome does not change the message
            utils::CFileTransporterImpl::Instance().PostToWeibo(text, walk.firstPicture, chat, error);
        }
    }
    return walk.html;
}
