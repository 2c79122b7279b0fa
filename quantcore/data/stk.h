#pragma once
// CStk: the formula engine's view of one commodity: its static record, its
// exchange and sessions, its labels, and the values the built-ins read.
// No lock: created and updated under the cache's exclusive lock, read by
// interpreter threads.
// The exchange comes from exchange_mgr when the record is set; financial and
// quote values, ex-rights events and bars from CKDataMgr.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "feedgate/api/commodity_records.h"
#include "quantcore/data/exchange_mgr.h"

struct tagSPLITDATA {
    int64_t time = 0;
    float bonus_ratio = 0;
    float rights_ratio = 0;
    float rights_price = 0;
    float cash_dividend = 0;
};

class CStk {
public:
    CStk() = default;
    explicit CStk(const stCommodity& record) { set(record); }
    CStk(const CStk&) = default;
    CStk& operator=(const CStk&) = default;
    virtual ~CStk() = default;

    // Takes the record and fills the exchange and main index from the
    // exchange table (fetching the exchange on first use).
    void set(const stCommodity& record);

    unsigned getStockId() const { return m_id; }
    const stCommodity& get_commodity() const { return m_record; }
    const stExchangeInfo& get_exchange() const { return m_exchange.info; }
    unsigned get_main_index_id() const { return m_mainIndex; }
    const std::string& GetLabel() const { return m_code; }  // GBK
    std::string GetLongLabel() const { return m_exchange.label + m_code; }
    const std::string& GetMarketLabel() const { return m_exchange.label; }
    const std::wstring& GetName() const { return m_name; }

    bool is_index() const;
    bool is_future() const;
    bool is_bonds() const { return GetStkType() == 4; }
    unsigned long GetStkType() const;
    // Shares of one lot (lot_size_of the record).
    int LotSize() const;

    float GetFinData(int index) const;
    float GetDynaDataByIndex(int index) const;
    // Circulating capital; with raw 0 and no financial value, an estimate
    // from the cached day bars (5000 without any).
    float GetLtg(int raw) const;
    void GetSplitDataQv(std::vector<tagSPLITDATA>& out);
    // The close before the ex-rights date of event i; 0 when there is no such
    // event or no two day bars up to it.
    float GetCloseBeforHandleSplit(int i);
    // Trading minutes elapsed at a time of day hhmmss, 1..trading minutes.
    int GetOpenMinutes(long time) const;

private:
    unsigned m_id = 0;
    std::string m_code;
    std::wstring m_name;
    std::vector<uint32_t> m_unused1, m_unused2;
    std::vector<tagSPLITDATA> m_splits;
    stCommodity m_record{};
    exchange_info m_exchange;
    unsigned m_mainIndex = 0;
};
