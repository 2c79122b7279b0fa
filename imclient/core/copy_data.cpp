/*
 * Parses and builds the "key=value;" texts passed between the two programs. Decoding bounds the
 * size, cuts at the first zero byte, converts to wide text and then walks the items once, counting
 * the two required keys; a malformed type or an oversized item ends it at once.
 */
#include "core/copy_data.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "core/user_ids.h"
#include "text/text.h"

std::optional<CopyDataRecord> DecodeCopyData(const void* data, std::size_t size) {
    if (data == nullptr || size > kMaxCopyDataBytes) return std::nullopt;
    const char* bytes = static_cast<const char*>(data);
    // The scan stops at `size`, so a record without a zero byte is not read past its end.
    const std::string_view utf8(bytes, strnlen(bytes, size));
    const std::wstring text = Utf8ToCString(utf8);
    if (text.empty()) return std::nullopt;
    CopyDataRecord record;
    int types = 0, contexts = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L';', start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring_view item = std::wstring_view(text).substr(start, end - start);
        start = end + 1;
        if (item.size() > kMaxCopyDataItemChars) return std::nullopt;
        const std::size_t eq = item.find(L'=');
        // Items without '=' are skipped, among them the empty one in ";;".
        if (eq == std::wstring_view::npos) continue;
        const std::wstring_view key = item.substr(0, eq);
        // Only the first '=' separates: "context=a=b" gives the value "a=b".
        const std::wstring value(item.substr(eq + 1));
        if (key == L"type" && value == L"chat") {
            // The terminal's spelling of type 6 sent on behalf of its pages
            // (UM_SENDTOIM): the same request as "type=6".
            record.type = 6;
            ++types;
        } else if (key == L"type") {
            const std::string digits = plat::text::toUtf8(value);
            const auto [end_, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), record.type);
            // The number must fill the whole value: "6x", an empty value and one too large for an
            // int are refused.
            if (ec != std::errc() || end_ != digits.data() + digits.size()) return std::nullopt;
            ++types;
        } else if (key == L"context") {
            record.context = value;
            ++contexts;
        } else if (key == L"my") {
            record.my = value;
        } else if (key == L"reverse") {
            record.reverse = value;
        }
    }
    // A repeated type or context is refused, while for "my" and "reverse" the last one wins.
    if (types != 1 || contexts != 1) return std::nullopt;
    return record;
}

std::string EncodeCopyData(int type, const std::wstring& context) {
    return "type=" + std::to_string(type) + ";context=" + plat::text::toUtf8(context) + ";";
}
