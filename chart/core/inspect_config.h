#pragma once
// The data window's configuration file (Inspect.xml): which rows a pane
// shows, by pane kind ("K_Content", "Time_Content") and goods type.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct stInspectItem {
    std::wstring id;    // series key of the data objects ("ShiJian", "ZuiGaoJia", ...)
    std::wstring name;  // row label
};

struct stInspectCategory {
    std::vector<std::wstring> sets;  // goods types (decimal) served, or "default"
    std::vector<stInspectItem> items;
};

using InspectConfig = std::map<std::wstring, std::vector<stInspectCategory>>;

// Reads the file into the map (a key already held keeps its first list).
// Nothing is read for an empty path or a file that does not load.
void load_InspectConfig(const std::filesystem::path& path, InspectConfig& config);
// The items of the first category of the section that serves the set name;
// else the last category's when it is marked "default". The item count.
int get_InspectItems(const InspectConfig& config, const std::wstring& key, const std::wstring& set,
                     std::vector<stInspectItem>& items);
