/*
 * Converts between the page's flat list of GBK numbers and the wide "source-target" texts the
 * dialog shows, and works out targets and insertion places. The functions keep no state.
 */
#include "linkage_rules.h"

#include <algorithm>
#include <cwctype>

#include "text/text.h"

namespace spirit {
namespace {

// Compares lower-cased characters one by one; a text that is a prefix of another sorts first.
bool linkSortsBefore(const std::wstring& a, const std::wstring& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return std::towlower(static_cast<wint_t>(x)) < std::towlower(static_cast<wint_t>(y));
    });
}

}  // namespace

std::vector<std::wstring> linkEntriesOfList(const std::vector<std::string>& linkTexts) {
    std::vector<std::wstring> entries;
    // Written as i + 1 < size because size() - 1 would wrap on an empty list. Three texts give one
    // entry.
    for (std::size_t i = 0; i + 1 < linkTexts.size(); i += 2)
        entries.push_back(linkEntry(plat::text::fromGbk(linkTexts[i]), plat::text::fromGbk(linkTexts[i + 1])));
    return entries;
}

std::vector<std::string> linkListOfEntries(const std::vector<std::wstring>& entries) {
    std::vector<std::string> list;
    for (const std::wstring& entry : entries) {
        // Splits at the first dash: "10-2" becomes "10" and "2".
        const std::size_t dash = entry.find(L'-');
        if (dash == std::wstring::npos) continue;  // never made by the dialog
        list.push_back(plat::text::toGbk(entry.substr(0, dash)));
        list.push_back(plat::text::toGbk(entry.substr(dash + 1)));
    }
    return list;
}

std::wstring linkEntry(const std::wstring& source, const std::wstring& target) { return source + L"-" + target; }

std::vector<std::wstring> linkTargets(int paneCount, const std::wstring& source) {
    std::vector<std::wstring> targets;
    for (int i = 0; i < paneCount; ++i)
        if (std::to_wstring(i) != source) targets.push_back(std::to_wstring(i));
    return targets;
}

// Equal texts go after those present, and a text sorting last gets entries.size().
std::size_t sortedInsertPosition(const std::vector<std::wstring>& entries, const std::wstring& text) {
    std::size_t i = 0;
    while (i < entries.size() && !linkSortsBefore(text, entries[i])) ++i;
    return i;
}

}  // namespace spirit
