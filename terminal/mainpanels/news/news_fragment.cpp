/*
 * Turns the raw GBK fragment into grouped links for the news line. parseNewsAnchors decodes the
 * ampersands, cuts the text into lines and collects each line's complete anchors; groupNewsLinks
 * then deals them out by position. The searching is done on GBK bytes and only the parts found are
 * converted: the second byte of a GBK character is 0x40 or higher, so it cannot pass for a quote,
 * an angle bracket or a line end.
 */
#include "news_fragment.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <string_view>
#include <utility>

#include "text/text.h"

namespace newsbox {
namespace {

// Built anew rather than replaced in place: each "&amp;" becomes "&" and the
// search goes on after it, in the text as it came.
void newsReplaceAmpersands(std::string& text) {
    // One pass only: "&amp;amp;" becomes "&amp;" and is not decoded a second time.
    const std::string_view entity = "&amp;";
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0, at = 0;
    while ((at = text.find(entity, from)) != std::string::npos) {
        out.append(text, from, at - from);
        out += '&';
        from = at + entity.size();
    }
    out.append(text, from);
    text = std::move(out);
}

// The anchors of one line; a broken one is skipped up to the next "<a ".
void newsAnchorsOfLine(std::string_view line, std::vector<NewsLink>& out) {
    static constexpr std::string_view open = "<a href=";
    static constexpr std::string_view close = "</a>";
    std::size_t at = 0;
    while ((at = line.find(open, at)) != std::string_view::npos) {
        std::size_t p = at + open.size();
        // Moved on before any check, so each continue resumes just behind this opening and the
        // loop always advances.
        at = p;
        if (p >= line.size() || (line[p] != '\'' && line[p] != '"')) continue;
        const char quote = line[p++];
        const std::size_t urlEnd = line.find(quote, p);
        // The closing quote must be followed directly by '>', so an anchor with further attributes
        // is dropped.
        if (urlEnd == std::string_view::npos || urlEnd + 1 >= line.size() || line[urlEnd + 1] != '>') continue;
        const std::string_view url = line.substr(p, urlEnd - p);
        // Skips the quote and the '>'. In <a href='u'>t</a> the address is at 9, its closing quote
        // at 10 and the title at 12.
        const std::size_t titleStart = urlEnd + 2;
        const std::size_t titleEnd = line.find(close, titleStart);
        if (titleEnd == std::string_view::npos) continue;
        const std::string_view title = line.substr(titleStart, titleEnd - titleStart);
        // A title holding another anchor's start is a broken anchor.
        if (title.find(open) != std::string_view::npos) continue;
        at = titleEnd + close.size();
        if (url.empty() || title.empty()) continue;
        out.push_back({plat::text::fromGbk(url), plat::text::fromGbk(title)});
    }
}

}  // namespace

std::vector<NewsLink> parseNewsAnchors(std::string_view gbkFragment) {
    std::string text(gbkFragment);
    newsReplaceAmpersands(text);
    std::vector<NewsLink> links;
    std::size_t start = 0;
    // The last line sets start to size + 1, which ends the loop. A "\r\n" pair yields an extra
    // empty line, which adds no links.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        newsAnchorsOfLine(std::string_view(text).substr(start, end - start), links);
        start = end + 1;
    }
    return links;
}

NewsGroups groupNewsLinks(const std::vector<NewsLink>& links) {
    NewsGroups groups;
    // Takes nine links at most. Five links fill the groups with 3, 2 and 0; the link at index 4
    // goes to group 4 / 3 = 1.
    for (std::size_t i = 0; i < links.size() && i < kNewsGroupSize * groups.size(); ++i) {
        const std::size_t g = i / kNewsGroupSize;
        groups[g].push_back({links[i].url, kNewsGroupPrefixes[g] + links[i].title});
    }
    return groups;
}

bool isNewsWebAddress(std::wstring_view url) {
    // Eight characters are enough for the longer of the two prefixes; a shorter address simply
    // fails both tests.
    std::wstring lower(url.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
    return lower.rfind(L"http://", 0) == 0 || lower.rfind(L"https://", 0) == 0;
}

}  // namespace newsbox
