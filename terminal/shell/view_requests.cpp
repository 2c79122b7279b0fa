/*
 * Takes request texts apart and builds microblog addresses, without touching any window or shared
 * state. Malformed input yields an empty optional, which callers test before acting.
 * SplitHashFields drops empty fields, whereas SplitAtFirstHash and ParseOpenGoods keep them, so
 * the latter two suit texts where position matters.
 */
#include "view_requests.h"

#include <cstdlib>
#include <memory>

#include "datahelpers/json.h"
#include "text/text.h"

namespace shell {

// "##a##b#" gives "a" and "b", so a caller's field count covers non-empty fields only.
std::vector<std::wstring> SplitHashFields(const std::wstring& text) {
    std::vector<std::wstring> fields;
    std::wstring field;
    for (wchar_t c : text) {
        if (c != L'#') {
            field.push_back(c);
        } else if (!field.empty()) {
            fields.push_back(field);
            field.clear();
        }
    }
    // The last field has no "#" after it to push it.
    if (!field.empty()) fields.push_back(field);
    return fields;
}

std::optional<std::pair<std::wstring, std::wstring>> SplitAtFirstHash(const std::wstring& text) {
    const auto hash = text.find(L'#');
    if (hash == std::wstring::npos) return std::nullopt;
    // Later "#" stay in the second part: "a#b#c" gives "a" and "b#c".
    return std::pair{text.substr(0, hash), text.substr(hash + 1)};
}

std::optional<int> PageHintOfDigit(const std::wstring& digit) {
    static constexpr int kHints[] = {0, 1, 4, 7, 8, 6, 9, 5, 4, 5};
    // Also guards the table index; "2" gives 4.
    if (digit.size() != 1 || digit[0] < L'0' || digit[0] > L'9') return std::nullopt;
    return kHints[digit[0] - L'0'];
}

std::optional<OpenGoodsRequest> ParseOpenGoods(const std::wstring& text) {
    const auto first = text.find(L'#');
    if (first == std::wstring::npos) return std::nullopt;
    const auto second = text.find(L'#', first + 1);
    if (second == std::wstring::npos) return std::nullopt;
    // The market takes everything after the second "#", so a further "#" ends up there and
    // ParseMarket refuses it.
    OpenGoodsRequest r{text.substr(0, first), text.substr(first + 1, second - first - 1), text.substr(second + 1)};
    // The code has a 31-character buffer in the look-up: a longer one names
    // no goods and is refused rather than cut into another code.
    if (r.code.size() > 30) return std::nullopt;
    return r;
}

std::optional<std::uint32_t> ParseMarket(const std::wstring& market) {
    // Ten digits cannot overflow the 64-bit sum, so one range check at the end suffices:
    // 4294967295 passes, 4294967296 does not.
    if (market.empty() || market.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (wchar_t c : market) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<CloudIndexItem> ParseCloudIndexItem(const std::string& utf8Json) {
    std::unique_ptr<JsonNode, void (*)(JsonNode*)> doc(JsonParse(utf8Json.c_str()), JsonRelease);
    if (!doc || JsonKindOf(doc.get()) != kJsonObject) return std::nullopt;
    CloudIndexItem item;
    item.type = JsonAsInt(JsonChildByName(doc.get(), "type"));
    if (item.type == 0) return std::nullopt;
    // The returned string is freed here, separately from the document; without a name, only the
    // suffix remains.
    if (char* name = JsonAsString(JsonChildByName(doc.get(), "indexname"))) {
        item.name = plat::text::fromUtf8(name);
        std::free(name);
    }
    item.name += L"(云)";
    return item;
}

std::wstring BlogAddress(const std::wstring& host, std::uint64_t userId) {
    return userId == 0 ? host + L"/home.html" : host + L"/" + std::to_wstring(userId);
}

}  // namespace shell
