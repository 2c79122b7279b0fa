/*
 * Passes change notices on to connected slots through two signals, one for updates and one for
 * exploration results. Most update kinds are gathered as bits and raised together by send, while
 * parameter changes and cloud index changes go out at once. All callers share the one static
 * instance.
 */
#include "evaldesk/callback_mgr.h"

#include <utility>

#include "quantcore/data/cloud/index_cloud_data_mgr.h"

CCallBackMgr CCallBackMgr::s_instance;

CCallBackMgr::CCallBackMgr() = default;
CCallBackMgr::~CCallBackMgr() = default;

CCallBackMgr* CCallBackMgr::instance() { return &s_instance; }

// The caller gets the connection and needs it to disconnect the slot later.
boost::signals2::connection CCallBackMgr::attention_update(const UpdateSignal::slot_type& slot) {
    return m_update.connect(slot);
}

boost::signals2::connection CCallBackMgr::attention_exploration(const ExplorationSignal::slot_type& slot) {
    return m_exploration.connect(slot);
}

void CCallBackMgr::insert_CallBack(_eTypeCallBack kind, std::wstring first, std::wstring second) {
    // Both parameter kinds reach the slots as eCallBack_Params, with their two strings.
    if (kind == eCallBack_Params || kind == eCallBack_Params2) {
        m_update(eCallBack_Params, std::move(first), std::move(second));
        return;
    }
    // Kinds merge as bits, so a repeated one is raised once.
    m_nPending |= kind;
}

void CCallBackMgr::send(std::wstring newName, std::wstring oldName) {
    const int kinds = m_nPending;
    // Cleared before raising, so a slot that gathers and sends again starts afresh.
    m_nPending = eCallBack_None;
    // With nothing gathered, no slot is called.
    if (kinds != eCallBack_None) m_update(kinds, std::move(newName), std::move(oldName));
}

void CCallBackMgr::send(unsigned long& id, std::vector<unsigned int> stocks, bool flag) {
    m_exploration(id, std::move(stocks), flag);
}

void CCallBackMgr::register_cloud_index_callBack() {
    // The connection is not kept: the slot stays for the life of the process.
    CIndexCloudDataMgr::instance().register_cloud_index_callBack([this] { cloud_index_callBack(); });
}

void CCallBackMgr::cloud_index_callBack() { m_update(eCallBack_Changed, std::wstring(), std::wstring()); }
