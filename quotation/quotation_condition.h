#pragma once
// The requests of the quote views: one page of a server-sorted quote list
// (CQuotationCondition) and the six-list ranking board (CBoardCondition).

#include <cstdint>
#include <vector>

#include "feedgate/api/enums.h"
#include "feedgate/api/title_records.h"

class CQuotationCondition {
public:
    CQuotationCondition() = default;
    int GetTitleNum() const { return static_cast<int>(m_vecTitles.size()); }
    friend bool operator==(const CQuotationCondition& a, const CQuotationCondition& b) {
        if (a.m_vecTitles.size() != b.m_vecTitles.size()) return false;
        for (std::size_t i = 0; i < a.m_vecTitles.size(); ++i)
            if (a.m_vecTitles[i].id != b.m_vecTitles[i].id || a.m_vecTitles[i].format != b.m_vecTitles[i].format)
                return false;
        return a.m_nBlockID == b.m_nBlockID && a.m_nSortTitle == b.m_nSortTitle && a.m_nDirection == b.m_nDirection &&
               a.m_nCommodityID == b.m_nCommodityID && a.m_nStartPos == b.m_nStartPos && a.m_nRowCount == b.m_nRowCount;
    }

    std::vector<stTitleDesc> m_vecTitles;  // one per column: (title id, option word)
    std::uint32_t m_nBlockID = 0;          // 0: no block, no request
    eTitleID_T m_nSortTitle = static_cast<eTitleID_T>(91);
    std::uint32_t m_nDirection = 0;        // 0 descending, else ascending
    std::uint32_t m_nCommodityID = 0;      // always 0 here
    std::uint32_t m_nStartPos = 0;         // first wanted row of the sorted list
    std::int32_t m_nRowCount = 0;
};

class CBoardCondition {
public:
    int GetTitleNum() const { return static_cast<int>(m_vecTitles.size()); }

    std::vector<stTitleDesc> m_vecTitles;
    std::uint32_t m_nBlockID = 0xFFFFFFFF;
};
