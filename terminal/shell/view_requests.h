#pragma once
// The texts other modules and programs send the main view, taken apart:
// "#" fields, the browser's open-goods request, the cloud-indicator item
// and the addresses of the microblog and news services.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// Fields separated by "#"; runs of "#" count as one separator, and empty
// fields at either end are dropped.
std::vector<std::wstring> SplitHashFields(const std::wstring& text);
// Split at the first "#" only; nothing without one.
std::optional<std::pair<std::wstring, std::wstring>> SplitAtFirstHash(const std::wstring& text);

// The page hint of a one-digit page text; nothing for any other text.
std::optional<int> PageHintOfDigit(const std::wstring& digit);

// Kind 5 of the browser's requests: page digit, code (at most 30
// characters) and market (an unsigned decimal number); nothing when the
// text is malformed. Empty code and market mean "refresh" (F5).
struct OpenGoodsRequest {
    std::wstring pageDigit;
    std::wstring code;
    std::wstring market;
};
std::optional<OpenGoodsRequest> ParseOpenGoods(const std::wstring& text);
std::optional<std::uint32_t> ParseMarket(const std::wstring& market);

// The cloud-indicator item of copy-data type 14: its type and name; nothing
// when the text is no JSON object or its type is 0 or missing.
struct CloudIndexItem {
    int type = 0;
    std::wstring name;  // with "(云)" appended
};
std::optional<CloudIndexItem> ParseCloudIndexItem(const std::string& utf8Json);

// The microblog page of a user (id 0: the home page) and the news pages on
// their hosts.
std::wstring BlogAddress(const std::wstring& host, std::uint64_t userId);
inline std::wstring NewsAddress(const std::wstring& host) { return host + L"/web/cjyw.html"; }
inline std::wstring VideoAddress(const std::wstring& host) { return host + L"/web/tv.html"; }

}  // namespace shell
