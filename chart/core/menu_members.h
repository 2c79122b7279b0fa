#pragma once
// Records and members of the K-line content's indicator menu and topic
// strip that live in the chart library. The menu and topic classes are
// completed by the K-line content; these are the members it calls here.

#include "chart/contents/qv_topic.h"
#include <string>
#include <vector>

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
};

class CQvMenu_Node {
public:
    virtual ~CQvMenu_Node() = default;
    // Shown for the current period and content, and allowed by the product filter.
    bool is_Visible() const { return shown && allowed; }
    // The node's answer to the messages 45477 and 45478.
    std::wstring answer_Zero() const { return L"0"; }

    bool shown = true;
    bool allowed = true;
};

class CQvMenu_Item {
public:
    // The caption is the text with its first "&" doubled (shown literally).
    explicit CQvMenu_Item(const std::wstring& text = {});
    virtual ~CQvMenu_Item() = default;
    void set_Text(std::wstring text) { caption_ = std::move(text); }
    void set_ItemId(std::wstring id) { item_id_ = std::move(id); }
    std::wstring get_Text() const { return caption_; }
    const std::wstring& item_id() const { return item_id_; }

private:
    std::wstring caption_;
    std::wstring item_id_;
};


// Position of the first item of the menu whose caption (read up to 256
// characters) contains the text; -1 when none. The K-line and time-share
// contents find items such as "公司资料" of their context menus with it.
int get_posMenuByName(const plat::Menu& menu, const std::wstring& text);
