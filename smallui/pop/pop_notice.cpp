/*
 * Turns the JSON argument into a notice of fixed-size UTF-16 fields and turns such fields back
 * into wide strings for drawing. Texts pass from GBK to UTF-16 before they are cut, so the limits
 * count UTF-16 units and not bytes.
 */
#include "pop_notice.h"

#include <cstdlib>
#include <memory>

#include "datahelpers/json.h"
#include "text/text.h"
#include "ui/message.h"

namespace qvpop {

namespace {

struct PopJsonReleaser {
    void operator()(JsonNode* n) const { JsonRelease(n); }
};

std::string popMemberText(JsonNode* node) {
    char* raw = json_get_text(node);
    std::string text = raw != nullptr ? raw : "";
    // The text is a heap copy that belongs to the caller, so it is freed here once copied; null
    // becomes an empty string.
    std::free(raw);
    return text;
}

// Copies at most N - 1 UTF-16 units and the terminator, dropping a
// surrogate pair that would be split at the end.
template <std::size_t N>
void copyNoticeField(char16_t (&field)[N], const std::string& narrow) {
    const std::u16string wide = plat::text::toUtf16(plat::text::fromGbk(narrow));
    std::size_t n = std::min(wide.size(), N - 1);
    // A 130-unit title is cut to 127; if unit 127 is the first half of a pair, 126 are kept.
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
    // Zeroing the whole field also supplies the terminator, as at most N - 1 units follow.
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(n), field);
}

}  // namespace

std::optional<PopArguments> readPopArguments(const std::string& json) {
    std::unique_ptr<JsonNode, PopJsonReleaser> doc(json_from_text(json.c_str()));
    if (!doc) return std::nullopt;
    JsonNode* members[6];
    const char* keys[6] = {"hwnd", "id", "title", "text", "url", "time"};
    for (int i = 0; i < 6; ++i) {
        members[i] = json_find_member(doc.get(), keys[i]);
        if (members[i] == nullptr) return std::nullopt;
    }
    PopArguments a;
    // Handles name a process and a window: all 64 bits are read.
    const std::string handle = popMemberText(members[0]);
    // Drops a fraction, so "1234.0" is read as "1234"; without a point, find gives npos and the
    // whole text is kept.
    a.target = plat::handleFromString(handle.substr(0, handle.find('.')));
    a.notice.id = json_get_int(members[1]);
    copyNoticeField(a.notice.title, popMemberText(members[2]));
    copyNoticeField(a.notice.text, popMemberText(members[3]));
    copyNoticeField(a.notice.url, popMemberText(members[4]));
    a.notice.time = json_get_int(members[5]);
    return a;
}

// The field must hold a terminator, as the loop has no other bound.
std::wstring noticeText(const char16_t* field) {
    std::u16string s;
    while (*field != u'\0') s.push_back(*field++);
    return plat::text::fromUtf16(s);
}

}  // namespace qvpop
