#pragma once
// Reading "kmenu_component.xml" (GBK, declared gb2312): the element
// "menu_tree" holds one element per node in display order; a node's first
// five children are "node_name", "tDisplay", "tProduct", "node_type" and
// "command_id", every later child an entry with "id", "name", "link_url"
// (optional) and "default". A missing or malformed value ends the read; the
// nodes completed before it are kept.

#include <filesystem>
#include <string>
#include <vector>

#include "chart/core/menu_members.h"

std::vector<stMenuNode> kmenu_ReadMenuTree(const std::filesystem::path& file);
// The same from the file's bytes.
std::vector<stMenuNode> kmenu_ParseMenuTree(const std::string& bytes);
// The file of the installation: "kmenu_component.xml" of the system data folder.
std::filesystem::path kmenu_MenuTreeFile();
