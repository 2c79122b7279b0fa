#pragma once
// stock_block_mgr: the process-wide register of blocks, the system blocks
// ("XX") and the user's own ("00"), each with its members, filled from the
// data API and answering every query without further requests. The two
// sides are kept apart; lookups try the system side first.
//
// Thread safety: one readers-writer lock over all maps; queries hold it
// shared for their whole run, refreshes exclusively. The data API is asked
// before the lock is taken, so queries never wait for the data service.

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "feedgate/api/commodity_records.h"

class stock_block_mgr {
public:
    using block_map = std::map<uint32_t, stBlock>;

    stock_block_mgr() = default;
    stock_block_mgr(const stock_block_mgr&) = delete;
    stock_block_mgr& operator=(const stock_block_mgr&) = delete;
    virtual ~stock_block_mgr() = default;
    // The process's one, filled by the store's loading, which runs first when
    // it has not (quantcore/store/store_loading.h).
    static stock_block_mgr& instance();

    void update_system_block();
    void update_self_block();
    // Copies taken under the shared lock.
    block_map get_all_system_blocks() const;
    block_map get_all_self_block() const;

    void get_block_by_id(unsigned id, stBlock& out) const;
    unsigned get_id_by_name(const std::wstring& name) const;
    void get_block_commodity(unsigned id, std::list<unsigned>& out) const;
    void get_block_commodity(const std::list<unsigned>& ids, std::list<unsigned>& out) const;
    int get_block_stocks_count(unsigned id) const;
    void get_blocks_by_stock_id(unsigned stock, std::list<unsigned>& out) const;
    void get_block_names_by_stockid(unsigned stock, std::wstring& out) const;
    bool is_exist_stock(unsigned stock, const std::wstring& block_name) const;

private:
    struct Side {
        block_map blocks;
        std::map<std::wstring, uint32_t> names;
        std::map<uint32_t, std::set<uint32_t>> members;
        std::map<uint32_t, std::vector<uint32_t>> of_stock;
    };
    static bool refresh(const wchar_t* blockno, Side& fresh);
    const stBlock* find_block(uint32_t id) const;
    const std::set<uint32_t>* find_members(uint32_t id) const;
    const std::vector<uint32_t>* find_blocks_of(uint32_t stock) const;

    mutable std::shared_mutex m_lock;
    Side m_system;
    Side m_self;
};
