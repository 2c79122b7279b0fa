#pragma once
// Records and members of the K-line content's indicator menu and topic
// strip that live in the chart library. The menu's node and item classes
// are declared with the indicator menu (included at the end); a few of
// their members are defined here.

#include <string>
#include <vector>

#include "chart/contents/qv_topic.h"

namespace plat {
class Menu;
}

// One choice of a menu node, as read from kmenu_component.xml.
struct stMenuItem {
    stMenuItem() = default;  // is_default left unset: its creators assign it
    stMenuItem(std::wstring id, std::wstring name, std::wstring link_url, bool is_default);

    std::wstring id;
    std::wstring name;
    std::wstring link_url;
    bool is_default;  // the file's "default"
};

// One node of the K-line indicator menu, as read from kmenu_component.xml.
struct stMenuNode {
    std::wstring node_name;
    std::wstring tDisplay;
    int tProduct = 0;
    int node_type = 0;
    int command_id = 0;
    std::vector<stMenuItem> items;
};

// One indicator of an index group.
struct stIndexGroupEntry {
    std::string indexid;
    std::wstring indexname;
    std::string indexclass;
};

// One indicator group of the index-group answer.
struct stIndexGroup {
    std::string index_group_id;
    std::wstring index_group_name;
    int index_group_type = 0;  // always written by the reader
    unsigned stockid = 0;      // always written by the reader
    std::string extra;
    std::vector<stIndexGroupEntry> indexes;
    int value1 = 0;
    int value2 = 0;
    int value3 = 0;
    bool is_TC = false;  // the group came from the answer's "TC" section
};

// Position of the first item of the menu whose caption (read up to 256
// characters) contains the text; -1 when none. The K-line and time-share
// contents find items such as "公司资料" of their context menus with it.
int get_posMenuByName(const plat::Menu& menu, const std::wstring& text);

#include "chart/contents/indicator_menu/menu_node.h"
