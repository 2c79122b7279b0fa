/*
 * Checks a proposed circle name and turns the fault found into a message for the user.
 * FindCircleNameFault stops at the first fault, and CircleNameFaultText maps that value to its
 * text; neither keeps state between calls.
 */
#include "purple/circle_name.h"

#include <string_view>

#include <glib.h>

#include "text/text.h"

namespace {

constexpr std::u32string_view kCircleNameForbiddenCharacters = U"|\"&'/:*?<>@$";

}  // namespace

CircleNameFault FindCircleNameFault(const std::wstring& name) {
    if (name.empty()) return CircleNameFault::kEmpty;
    const std::string utf8 = plat::text::toUtf8(name);
    // Lowering and comparing also finds capitals beyond ASCII: "Books" becomes "books" and
    // differs. This test comes before the character check, so "A b" reports the capital, not the
    // blank.
    gchar* lowered = g_utf8_strdown(utf8.c_str(), static_cast<gssize>(utf8.size()));
    const bool changed = lowered == nullptr || utf8 != lowered;
    g_free(lowered);
    if (changed) return CircleNameFault::kUpperCase;
    if (!g_utf8_validate(utf8.c_str(), static_cast<gssize>(utf8.size()), nullptr))
        return CircleNameFault::kIllegalCharacter;
    // Steps by whole UTF-8 characters, so a multi-byte character is tested once as a code point.
    for (const char* p = utf8.c_str(); *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (kCircleNameForbiddenCharacters.find(static_cast<char32_t>(c)) != std::u32string_view::npos ||
            !g_unichar_isgraph(c))
            return CircleNameFault::kIllegalCharacter;
    }
    return CircleNameFault::kNone;
}

std::wstring CircleNameFaultText(CircleNameFault fault) {
    switch (fault) {
        case CircleNameFault::kEmpty: return L"请输入圈子名称";
        case CircleNameFault::kUpperCase: return L"名字不能带大写字母";
        case CircleNameFault::kIllegalCharacter:
            return L"名字不能带|, \", &, ', /, :, <, >, @, $, *, ?, 空格等非法字符";
        case CircleNameFault::kNone: break;
    }
    return {};
}
