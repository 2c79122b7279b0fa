#pragma once
// exchange_mgr: the exchanges the formula engine has met, fetched from the
// data API on first use and kept, with their two-letter market labels.
//
// Thread safety: lookups under the shared lock; a fetched exchange is added
// under the exclusive lock, the fetch itself runs without it (when two
// threads fetch one id, the first added record stays).

#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>

#include "feedgate/api/commodity_records.h"

struct exchange_info {
    std::string label;  // "SZ", "SH", ... or empty
    stExchangeInfo info;
};

class exchange_mgr {
public:
    exchange_mgr() = default;
    exchange_mgr(const exchange_mgr&) = delete;
    exchange_mgr& operator=(const exchange_mgr&) = delete;
    static exchange_mgr& instance();

    void get_exchange(unsigned short id, exchange_info& out);
    // The held exchange or a shared default; fetches nothing.
    const exchange_info& get_exchange(unsigned short id) const;
    unsigned short get_exchange_id(const std::string& label) const;
    unsigned get_main_index_id(unsigned short id) const;
    void update_exchange();

    // The label of an exchange id of a fetched record; empty for others.
    static std::string label_of(int exchange);

private:
    mutable std::shared_mutex m_lock;
    std::map<unsigned short, exchange_info> m_exchanges;
    std::map<std::string, unsigned short> m_labels;
};
