#pragma once
// CKDataMgr: the formula engine's gate to the data API for K-line history,
// quotes, financial values and ex-rights records. It keeps the attended
// K-line requests and their ready flags (fed by the data API's pull
// callback), the per-commodity FINANCE and DYNAINFO value lists, and the
// signals through which a host can take over the fetching (server mode).
//
// Thread safety: one reader/writer lock guards the attended requests and the
// two value caches; every data-API call runs outside the exclusive section.
// The pull callback runs on the data API's callback thread. Signals run
// their slots on the emitting thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "feedgate/api/feedgate_records.h"

class CKDataMgr {
public:
    using TreeChangedSlot = std::function<void()>;
    using FetchKDataSlot = std::function<void(unsigned, eTimePeriod_T, eDividedInfo_T, int64_t, int)>;
    using FetchQuoteExSlot = std::function<void(unsigned, stQuoteExt**)>;

    static constexpr int kFinanceCount = 58;
    static constexpr int kDynaCount = 54;

    CKDataMgr();
    CKDataMgr(const CKDataMgr&) = delete;
    CKDataMgr& operator=(const CKDataMgr&) = delete;
    virtual ~CKDataMgr();
    static CKDataMgr& instance();

    void update_data(unsigned id, eTimePeriod_T period, eDividedInfo_T mode, int64_t time, int count);
    bool is_data_ready(unsigned id, eTimePeriod_T period, eDividedInfo_T mode) const;
    std::shared_ptr<stKchartFetchData> get_k_data(unsigned id, eTimePeriod_T period, eDividedInfo_T mode, int64_t time,
                                                  int count, bool flag) const;
    std::shared_ptr<stKchartFetchData> get_k_data2(unsigned id, eTimePeriod_T period, eDividedInfo_T mode,
                                                   int64_t from, int64_t to) const;
    std::shared_ptr<stQuoteExt> get_quote(unsigned id) const;
    void get_financial_data(unsigned id, const std::vector<eTitleID_T>& titles, std::vector<double>& out) const;
    void get_allocate_data(unsigned id, std::vector<stAllocate_T>& out) const;
    void notify_fetch_k_data(unsigned id, eTimePeriod_T period, eDividedInfo_T mode, int64_t time, int count);
    void clean_data(unsigned id);
    // Releases every subscription and disconnects the pull callback.
    void destroy();
    void set_server();
    bool is_server() const { return m_server; }

    boost::signals2::connection attention_TreeChanged(const TreeChangedSlot& slot);
    void send_signal_tree_changed();
    boost::signals2::connection subscribe_fetch_kdata_signal(const FetchKDataSlot& slot);
    boost::signals2::connection subscribe_fetch_quote_ex_data(const FetchQuoteExSlot& slot);

    // FINANCE and DYNAINFO values: fetched or computed at first use, then kept.
    float get_financial_data(unsigned id, int index);
    void update_financial_data(unsigned id);
    float get_dynadata(unsigned id, int index);
    void update_dynadata(unsigned id);

    // The column of each FINANCE index (0: none).
    static const std::vector<eTitleID_T>& finance_columns();
    // Registers the pull callback again after destroy (tests, a host that
    // reconnects the data API).
    void register_pull();

private:
    struct Attended {
        unsigned id;
        eDataType_T kind;
        eTimePeriod_T period;
        eDividedInfo_T mode;
        bool ready;
    };
    void pull_data_callback(const std::vector<uint32_t>& ids, eDataType_T kind, eTimePeriod_T period);

    mutable std::shared_mutex m_lock;
    boost::signals2::connection m_pull;
    boost::signals2::signal<void()> m_treeChanged;
    boost::signals2::signal<void(unsigned, eTimePeriod_T, eDividedInfo_T, int64_t, int)> m_fetchKData;
    boost::signals2::signal<void(unsigned, stQuoteExt**)> m_fetchQuoteEx;
    std::map<unsigned, std::vector<Attended>> m_attended;
    std::map<unsigned, std::vector<float>> m_finance;
    std::map<unsigned, std::vector<float>> m_dyna;
    std::atomic<bool> m_server{false};
};

// The quote value list of one quote (54 values), with the commodity's price
// scale, the exchange sessions and a FINANCE reader.
std::vector<float> quote_value_list(const stQuoteExt& quote, uint32_t scale, const stExchangeInfo& exchange,
                                    const std::function<float(int)>& finance);
// Trading minutes elapsed at minute of the day m over the exchange's sessions.
int trading_minutes_elapsed(int m, const stExchangeInfo& exchange);
