/*
 * Turns the JSON text of an indicator group into a record, keeps it in a map under the group's
 * name and announces it through the posting hook. The text form of invoke_index_group only parses,
 * then hands over to the struct form, which stores first and posts second. The lookups and the
 * reference counts work on that same map and leave it unchanged for an unknown name. Formulas are
 * not held here: get_formula asks CloudIndexMgr for them.
 */
#include "quantcore/data/cloud/cloud_index_group_mgr.h"

#include <ctime>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "quantcore/data/cloud/cloud_index_mgr.h"
#include "qvutility.h"
#include "text/property_tree_json.h"
#include "text/text.h"

namespace pt = boost::property_tree;

CloudIndexGroupMgr& CloudIndexGroupMgr::instance() {
    static CloudIndexGroupMgr mgr;
    return mgr;
}

void CloudIndexGroupMgr::invoke_index_group(const std::string& text) {
    st_cloud_index_group_item group;
    try {
        pt::wptree tree;
        plat::json::readPropertyTree(plat::text::fromGbk(text), tree, "index group");
        group.index_group_id = plat::text::toGbk(tree.get<std::wstring>(L"index_group_id"));
        group.index_group_name = tree.get<std::wstring>(L"index_group_name");
        group.index_group_type = tree.get<int32_t>(L"index_group_type");
        group.fld_userid = tree.get<int32_t>(L"fld_userid");
        group.fld_username = plat::text::toGbk(tree.get<std::wstring>(L"fld_username"));
        group.stockid = tree.get<int32_t>(L"stockid");
        // Both nodes must be present, since get_child throws on a missing one and the whole group
        // is then dropped. An empty indexname only skips that item: base "MA" with attach ""
        // stores the one item "MA(云)".
        for (const wchar_t* member : {L"index_base", L"index_attach"}) {
            const pt::wptree& node = tree.get_child(member);
            st_cloud_group_index_item item;
            item.indexid = node.get<int32_t>(L"indexid");
            const std::wstring name = node.get<std::wstring>(L"indexname");
            // The same mark ends the names CloudIndexMgr::update gives its entries, so indexname
            // can be passed to get_formula as it is.
            item.indexname = name + L"(云)";
            item.indexclass = node.get<int32_t>(L"indexclass");
            if (!name.empty()) group.indexs.push_back(item);
        }
    } catch (const pt::json_parser_error& e) {
        g_write_log(true, ".di.err", std::string("CloudIndexGroupMgr: ") + e.what() + "\r\n");
        return;
    } catch (const std::exception&) {
        return;
    }
    invoke_index_group(group);
}

void CloudIndexGroupMgr::invoke_index_group(const st_cloud_index_group_item& group) {
    // Storing comes before the hook test, so the lookups find the group even when nothing can be
    // posted.
    auto& stored = m_groups[group.index_group_name];
    stored = group;
    if (!m_post) {
        if (!m_warned) g_write_log(true, ".di.err", "CloudIndexGroupMgr: no posting hook, UM_CHANGEIDXNAME not sent\r\n");
        m_warned = true;
        return;
    }
    // The stored name lives as long as the process: groups are never removed.
    m_post(m_hwnd, UM_CHANGEIDXNAME, reinterpret_cast<uintptr_t>(stored.index_group_name.c_str()),
           reinterpret_cast<intptr_t>(m_empty.c_str()));
}

CFormula* CloudIndexGroupMgr::get_formula(const std::wstring& name) {
    // CloudIndexMgr keys its catalogue by GBK names, while groups hold wide ones.
    return CloudIndexMgr::instance().get_formula(plat::text::toGbk(name));
}

const std::vector<st_cloud_group_index_item>& CloudIndexGroupMgr::get_group_indexs(const std::wstring& group) const {
    // Gives an unknown group something to refer to, as the result is a reference.
    static const std::vector<st_cloud_group_index_item> none;
    auto it = m_groups.find(group);
    return it == m_groups.end() ? none : it->second.indexs;
}

void CloudIndexGroupMgr::add_ref(const std::wstring& group) {
    // find, unlike operator[], does not create an empty group for an unknown name.
    auto it = m_groups.find(group);
    if (it == m_groups.end()) return;
    ++it->second.ref_count;
    it->second.last_use_time = static_cast<int64_t>(std::time(nullptr));
}

void CloudIndexGroupMgr::release_ref(const std::wstring& group) {
    auto it = m_groups.find(group);
    if (it != m_groups.end()) --it->second.ref_count;
}

bool CloudIndexGroupMgr::is_exist(const std::wstring& group, const std::wstring& index) const {
    auto it = m_groups.find(group);
    if (it == m_groups.end()) return false;
    // The comparison is exact, mark included: "MA(云)" matches a stored item, "MA" does not.
    for (const auto& item : it->second.indexs)
        if (item.indexname == index) return true;
    return false;
}

bool CloudIndexGroupMgr::get_group(const std::wstring& group, st_cloud_index_group_item& out) const {
    auto it = m_groups.find(group);
    // An unknown group leaves out as the caller passed it.
    if (it == m_groups.end()) return false;
    out = it->second;
    return true;
}
