// The index groups of the indicator menu: reading the association document
// and the group queries.
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "menu_component.h"
#include "menu_node.h"
#include "qvutility.h"
#include "text/property_tree_json.h"
#include "ui/soft_check.h"

namespace {

namespace pt = boost::property_tree;

// Finds the last character that is not blank, the ideographic space included, and cuts after it; a
// text of blanks alone becomes empty.
std::wstring kmenuTrimmedRight(std::wstring text) {
    const std::size_t end = text.find_last_not_of(L" \t\r\n\f\v\u3000");
    text.erase(end == std::wstring::npos ? 0 : end + 1);
    return text;
}

stIndexGroup kmenuReadGroup(const pt::wptree& object, unsigned stock, bool tc) {
    stIndexGroup group;
    group.index_group_id = wstring2string(object.get<std::wstring>(L"index_group_id"));
    group.index_group_name = object.get<std::wstring>(L"index_group_name");
    group.index_group_type = object.get<int>(L"index_group_type");
    // The value is dropped, but get throws when the field is missing or not an integer, which ends
    // the whole load at this group.
    object.get<int>(L"isValid");
    group.stockid = stock;
    group.is_TC = tc;
    for (const auto& [key, item] : object.get_child(L"items")) {
        (void)key;
        stIndexGroupItem entry;
        entry.indexid = std::to_string(item.get<int>(L"indexid"));
        entry.indexname = kmenuTrimmedRight(item.get<std::wstring>(L"indexname")) + L"(云)";
        entry.indexclass = std::to_string(item.get<int>(L"indexclass"));
        group.indexes.push_back(std::move(entry));
    }
    return group;
}

}  // namespace

void CQvMenu_Component::load_IndexGroup(const std::string& utf8Json) {
    groups_.clear();
    try {
        pt::wptree doc;
        plat::json::readPropertyTree(utf8string2wstring(utf8Json), doc, "index groups");
        const int stock = doc.get<int>(L"stockid");
        // The section order sets the order of the groups. A missing section makes get_child throw,
        // so the sections after it are not read either.
        for (const wchar_t* section : {L"TipIndexGroup", L"TradeIndexGroup", L"TC"}) {
            const bool trade = std::wstring(section) == L"TradeIndexGroup";
            const bool tc = std::wstring(section) == L"TC";
            for (const auto& [key, object] : doc.get_child(std::wstring(section) + L".groups")) {
                (void)key;
                stIndexGroup group = kmenuReadGroup(object, static_cast<unsigned>(stock), tc);
                // A trade group of type 1 goes to the front, the place get_BestGroupName reads.
                // With A from the first section, then trade groups B (type 1), C (type 2) and D
                // (type 1), the list becomes D, B, A, C.
                if (trade && group.index_group_type == 1) groups_.insert(groups_.begin(), std::move(group));
                else groups_.push_back(std::move(group));
            }
        }
    } catch (const pt::json_parser_error& e) {
        // Caught ahead of its base class ptree_error, so that a parse fault is reported while a
        // missing or mistyped field is not.
        plat::softFailure("indicator menu", e.what());
    } catch (const pt::ptree_error&) {
        // A malformed document keeps the groups completed before the fault.
    }
}

std::wstring CQvMenu_Component::get_BestGroupName() const {
    if (groups_.empty()) return {};
    const CQvMenu_Node* best = find_Node(L"最佳");
    // A missing or hidden 最佳 tab ends the query here, before 丛林战法 is looked at.
    if (best == nullptr || !best->is_Visible()) return {};
    if (best->active) return groups_.front().index_group_name;
    const CQvMenu_Node* jungle = find_Node(L"丛林战法");
    if (jungle != nullptr && jungle->is_Visible() && jungle->active)
        for (const auto& group : groups_)
            if (group.is_TC) return group.index_group_name;
    return {};
}

const std::vector<stIndexGroupItem>& CQvMenu_Component::get_GroupItems(const std::wstring& groupName) const {
    // Static, so that the returned reference outlives the call. A reference into groups_ lasts
    // only until load_IndexGroup replaces the list.
    static const std::vector<stIndexGroupItem> none;
    for (const auto& group : groups_)
        if (group.index_group_name == groupName) return group.indexes;
    return none;
}

// The pointer aims into groups_, so it must not be kept across load_IndexGroup.
stIndexGroup* CQvMenu_Component::find_Group(const std::wstring& groupName) {
    for (auto& group : groups_)
        if (group.index_group_name == groupName) return &group;
    return nullptr;
}
