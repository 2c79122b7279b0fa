#pragma once
// CloudIndexGroupMgr: the cloud indicator groups the browser panes hand to
// the terminal (a base and an attached indicator of the cloud catalogue),
// kept by group name for the life of the process. Each group given posts
// UM_CHANGEIDXNAME so the active chart switches to it.
//
// Quantcore links no Qt: the message goes through the posting hook the host
// installs (plat::post to the set_msg_hwnd handle, or to its UI thread when
// no handle is set). Without a hook nothing is posted (logged once).
//
// Threads: the user-interface thread only; no lock.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "view_messages.h"

class CFormula;


struct st_cloud_group_index_item {
    int32_t indexid = 0;
    std::wstring indexname;  // ends in "(云)"
    int32_t indexclass = 0;
    std::string reserved;
};

struct st_cloud_index_group_item {
    std::string index_group_id;
    std::wstring index_group_name;
    int32_t index_group_type = 0;
    int32_t fld_userid = 0;
    std::string fld_username;
    int32_t stockid = 0;
    std::vector<st_cloud_group_index_item> indexs;
    int64_t last_use_time = 0;
    int32_t ref_count = 0;
};

class CloudIndexGroupMgr {
public:
    // (window handle or 0, message, wParam, lParam); posted, never sent.
    using PostHook = std::function<void(uintptr_t, unsigned, uintptr_t, intptr_t)>;

    CloudIndexGroupMgr() = default;
    CloudIndexGroupMgr(const CloudIndexGroupMgr&) = delete;
    CloudIndexGroupMgr& operator=(const CloudIndexGroupMgr&) = delete;
    virtual ~CloudIndexGroupMgr() = default;
    static CloudIndexGroupMgr& instance();

    void set_msg_hwnd(uintptr_t hwnd) { m_hwnd = hwnd; }
    void set_post_hook(PostHook hook) { m_post = std::move(hook); }
    // A group text (JSON, GBK); dropped silently when it cannot be read.
    void invoke_index_group(const std::string& text);
    void invoke_index_group(const st_cloud_index_group_item& group);
    CFormula* get_formula(const std::wstring& name);
    const std::vector<st_cloud_group_index_item>& get_group_indexs(const std::wstring& group) const;
    void add_ref(const std::wstring& group);
    void release_ref(const std::wstring& group);
    bool is_exist(const std::wstring& group, const std::wstring& index) const;
    // A copy of a stored group; false when unknown.
    bool get_group(const std::wstring& group, st_cloud_index_group_item& out) const;

private:
    std::map<std::wstring, st_cloud_index_group_item> m_groups;
    uintptr_t m_hwnd = 0;
    PostHook m_post;
    const std::wstring m_empty;  // lParam of the message
    bool m_warned = false;
};
