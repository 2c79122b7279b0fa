#pragma once
// "QvCloudIndex.ini" of the system data folder, section "CloudIndex": which
// new cloud indicators the user has seen (type1, type2: names each followed
// by ","), and the notice keys the tabs reset. A GBK private-profile file,
// written through a temporary file and a rename.
//
// Threads: UI thread only.

#include <cstdint>
#include <filesystem>
#include <string>

std::filesystem::path kmenu_CloudIndexFile();
// Reads type1 and type2 (each at most 2048 characters; empty when missing).
void kmenu_ReadSeenLists(std::wstring& type1, std::wstring& type2);
void kmenu_StoreSeenLists(const std::wstring& type1, const std::wstring& type2);
// Flickering "0" and IndexName "".
void kmenu_ClearNoticeKeys();

// The information page of an index group for the list node's hover pop-up.
std::wstring kmenu_GroupAlertUrl(std::uint32_t stockId, const std::string& groupId);
