// Feeds any bytes, as the news server could answer them, to the reader of
// the headline fragment and the grouping of its links.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "news_fragment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto links = newsbox::parseNewsAnchors(std::string_view(reinterpret_cast<const char*>(data), size));
    const newsbox::NewsGroups groups = newsbox::groupNewsLinks(links);
    for (const newsbox::NewsGroup& g : groups)
        for (const newsbox::NewsLink& link : g) newsbox::isNewsWebAddress(link.url);
    return 0;
}
