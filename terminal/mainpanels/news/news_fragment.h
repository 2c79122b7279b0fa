#pragma once
// The news server's headline fragment ("/info/scroll/scroll.inc"): GBK
// text with one anchor per line, <a href='URL'>title</a> or with double
// quotes. The status-bar news line shows its links in three groups of up
// to three: the first three are microblog posts, the next three financial
// news, the next three plain headlines.
//
// Anchors are read one by one: an anchor without its address, its title or
// its closing tag on the same line is dropped, and text outside anchors is
// ignored, so one broken line never shifts the pairing of the lines after
// it.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace newsbox {

struct NewsLink {
    std::wstring url;
    std::wstring title;
    friend bool operator==(const NewsLink&, const NewsLink&) = default;
};
using NewsGroup = std::vector<NewsLink>;
using NewsGroups = std::array<NewsGroup, 3>;

inline constexpr std::size_t kNewsGroupSize = 3;
// The title prefixes of the three groups.
inline constexpr const wchar_t* kNewsGroupPrefixes[] = {L"【微博】", L"【财经要闻】", L""};

// The complete anchors of the fragment, in order ("&amp;" read as "&").
std::vector<NewsLink> parseNewsAnchors(std::string_view gbkFragment);
// The anchors cut into the three groups, titles prefixed.
NewsGroups groupNewsLinks(const std::vector<NewsLink>& links);

// Whether a link may be opened: an http or https address (any case).
bool isNewsWebAddress(std::wstring_view url);

}  // namespace newsbox
