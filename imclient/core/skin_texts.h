#pragma once
// The client's own display texts by id ("texts.xml" in the skin folder).
//
// Threads: filled on the UI thread at start-up, only read afterwards.

#include <filesystem>
#include <string>

namespace ui {

// Empties the table (always), then reads every "Text" child of the root
// ("id", "content"; the first text of an id wins). 1 when the file was read,
// also without any "Text"; 0 when a name is empty or the file is unreadable.
int LoadSkinTexts(const std::wstring& fileName, const std::filesystem::path& folder);

// The text of `id` (ordinal, case-sensitive), empty when there is none.
std::wstring GetSkinText(const std::wstring& id);

}  // namespace ui
