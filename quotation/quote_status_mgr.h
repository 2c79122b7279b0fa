#pragma once
// The memory of closed quote lists: per block, the request a list showed
// (columns, sort, first row, rows) and its focus row, so that a list that
// shows the block again comes back the same way. In memory only, for the
// life of the library.
//
// Threads: UI thread only; no lock.

#include <cstdint>
#include <map>

#include "quotation_condition.h"

struct QuoteListState {
    CQuotationCondition condition;
    int focusRow = -1;
};

class CQuoteStatusMgr {
public:
    virtual ~CQuoteStatusMgr() = default;
    static CQuoteStatusMgr& Instance();

    // Stores the state under the request's block, replacing an older one.
    void SaveListState(const CQuotationCondition& condition, int focusRow);
    bool HasListState(std::uint32_t block) const;
    // A copy of the block's state; without one, an empty request (no
    // columns, block and commodity 0) and focus row -1.
    QuoteListState LoadListState(std::uint32_t block) const;
    void DropListState(std::uint32_t block);
    void Clear() { m_states.clear(); }

    // The commodity a closed list of the block had selected (0: none).
    void SaveCommodityId(std::uint32_t block, std::uint32_t commodity) { m_commodities[block] = commodity; }
    std::uint32_t LastCommodityId(std::uint32_t block) const {
        const auto it = m_commodities.find(block);
        return it == m_commodities.end() ? 0 : it->second;
    }

private:
    std::map<std::uint32_t, QuoteListState> m_states;
    std::map<std::uint32_t, std::uint32_t> m_commodities;
};
