/*
 * Holds the list states of all blocks in one object, made at the first Instance() call. Loading
 * changes nothing: a state stays until it is saved over, dropped or cleared.
 */
#include "quote_status_mgr.h"

CQuoteStatusMgr& CQuoteStatusMgr::Instance() {
    static CQuoteStatusMgr mgr;
    return mgr;
}

void CQuoteStatusMgr::SaveListState(const CQuotationCondition& condition, int focusRow) {
    m_states[condition.m_nBlockID] = QuoteListState{condition, focusRow};
}

bool CQuoteStatusMgr::HasListState(std::uint32_t block) const { return m_states.count(block) != 0; }

QuoteListState CQuoteStatusMgr::LoadListState(std::uint32_t block) const {
    const auto it = m_states.find(block);
    return it != m_states.end() ? it->second : QuoteListState{};
}

void CQuoteStatusMgr::DropListState(std::uint32_t block) { m_states.erase(block); }
