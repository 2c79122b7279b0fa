#pragma once
// What the linkage dialog does with texts, apart from its windows: the
// page's link list is pane numbers in pairs (source, target, ...); the
// dialog shows a link as "source-target". The dialog's lists are sorted
// as text, as sorted list boxes are ("10" before "2").

#include <string>
#include <vector>

namespace spirit {

// The entries of a page's link list; a last number without partner is
// not shown.
std::vector<std::wstring> linkEntriesOfList(const std::vector<std::string>& linkTexts);
// The page's link list of the entries, in their order, source first.
std::vector<std::string> linkListOfEntries(const std::vector<std::wstring>& entries);
// "source-target".
std::wstring linkEntry(const std::wstring& source, const std::wstring& target);
// The pane numbers a source can be linked to: every pane but the source.
std::vector<std::wstring> linkTargets(int paneCount, const std::wstring& source);
// Where a sorted list inserts a text: before the first entry that sorts
// after it (case-insensitive, as sorted list boxes compare).
std::size_t sortedInsertPosition(const std::vector<std::wstring>& entries, const std::wstring& text);

}  // namespace spirit
