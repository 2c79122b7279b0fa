#pragma once
// Small functions the main category tab calls when the user switches pages
// or goods: the shared current-goods record of the contents, opening a page
// for a goods (with the optional top-expand script), and creating a folder
// path.
//
// The caller passes what the main view offers (ShellPageHooks); a missing
// function is skipped.
//
// Threads: UI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ShellPageHooks {
    // Loads a page of the main view by name.
    std::function<void(const std::wstring&)> loadPage;
    // Block ids of a goods' index blocks, and of a block's parent blocks.
    std::function<std::vector<std::uint32_t>(std::uint32_t)> indexBlocks;
    std::function<std::vector<std::uint32_t>(std::uint32_t)> parentBlocks;
    // Calls TopExpand of top_expand.lua with (index block, goods, parent block).
    std::function<void(std::int64_t, std::int64_t, std::int64_t)> topExpand;
};

// Shares {goods, second, text1 = page}, loads the page, and with expand 1
// runs the top-expand script for the goods' first index block. An empty
// page name does nothing.
void OpenCommodityPage(const ShellPageHooks& pages, const std::wstring& page, int second, int expand,
                       std::uint32_t goods);
// Shares {first, second, text1 = page, text5} and loads the page; an empty
// page name does nothing.
void OpenPageWithText(const ShellPageHooks& pages, const std::wstring& page, const std::wstring& text5, int first,
                      int second);
// Shares a record holding only text 2 and text 3 and tells the current page.
void SetShareTexts(const std::wstring& text2, const std::wstring& text3);
// Replaces the shared goods and second id; -1 keeps a value. Nothing changes
// when both equal the current ones. True when the record changed.
bool SetShareIds(int goods, int second);
// As SetShareIds, and tells the current page after a change.
void SetShareIdsAndNotify(int goods, int second);

// Creates every folder along the path, '\' and '/' both separating; at most
// the first 255 characters are used. Null does nothing; failures are quiet.
void CreateFolderPath(const wchar_t* path);
