/*
 * Keeps two sets of stock blocks, system and self, in memory and answers lookups by block id,
 * block name or stock. Each update fetches a whole new Side through refresh and then moves it over
 * the old one under the exclusive lock, while queries share the lock. Lookups try the system side
 * first and the self side only when the key is missing there.
 */
#include "quantcore/data/stock_block_mgr.h"

#include <mutex>

#include "quantcore/data/data_api.h"
#include "quantcore/store/store_loading.h"
#include "text/text.h"

stock_block_mgr& stock_block_mgr::instance() {
    quantcore::ensureStoreLoaded();
    static stock_block_mgr mgr;
    return mgr;
}

// Fills fresh without taking m_lock, so queries go on against the old data during the fetches.
// False means no block came back, and the callers then keep the side they have.
bool stock_block_mgr::refresh(const wchar_t* blockno, Side& fresh) {
    const auto& api = quantcore::data::dataApi();
    auto blocks = api.fetchSubBlock(blockno);
    if (!blocks || blocks->empty()) return false;
    for (const stBlock& b : *blocks) {
        fresh.blocks.emplace(b.id, b);
        // emplace keeps the first entry, so of two blocks with one name the earlier id answers
        // get_id_by_name.
        fresh.names.emplace(plat::text::readField(b.name), b.id);
        auto members = api.fetchBlockCommodity({b.id});
        // A block without members stays known by id and name but gets no members entry.
        if (!members || members->empty()) continue;
        fresh.members[b.id] = std::set<uint32_t>(members->begin(), members->end());
        for (uint32_t stock : *members) fresh.of_stock[stock].push_back(b.id);
    }
    return true;
}

void stock_block_mgr::update_system_block() {
    Side fresh;
    if (!refresh(L"XX", fresh)) return;
    std::unique_lock lock(m_lock);
    m_system = std::move(fresh);
}

void stock_block_mgr::update_self_block() {
    Side fresh;
    if (!refresh(L"00", fresh)) return;
    std::unique_lock lock(m_lock);
    m_self = std::move(fresh);
}

stock_block_mgr::block_map stock_block_mgr::get_all_system_blocks() const {
    std::shared_lock lock(m_lock);
    return m_system.blocks;
}

stock_block_mgr::block_map stock_block_mgr::get_all_self_block() const {
    std::shared_lock lock(m_lock);
    return m_self.blocks;
}

// The three lookups below run under a lock the caller holds.
const stBlock* stock_block_mgr::find_block(uint32_t id) const {
    for (const Side* s : {&m_system, &m_self}) {
        auto it = s->blocks.find(id);
        if (it != s->blocks.end()) return &it->second;
    }
    return nullptr;
}

// The pointer reaches into a Side that an update replaces, so it must not outlive the caller's
// lock.
const std::set<uint32_t>* stock_block_mgr::find_members(uint32_t id) const {
    for (const Side* s : {&m_system, &m_self}) {
        auto it = s->members.find(id);
        if (it != s->members.end()) return &it->second;
    }
    return nullptr;
}

// The two sides are not merged: a stock listed in the system side is answered from there alone.
const std::vector<uint32_t>* stock_block_mgr::find_blocks_of(uint32_t stock) const {
    for (const Side* s : {&m_system, &m_self}) {
        auto it = s->of_stock.find(stock);
        if (it != s->of_stock.end()) return &it->second;
    }
    return nullptr;
}

// An unknown id leaves out as it was.
void stock_block_mgr::get_block_by_id(unsigned id, stBlock& out) const {
    std::shared_lock lock(m_lock);
    if (const stBlock* b = find_block(id)) out = *b;
}

unsigned stock_block_mgr::get_id_by_name(const std::wstring& name) const {
    std::shared_lock lock(m_lock);
    for (const Side* s : {&m_system, &m_self}) {
        auto it = s->names.find(name);
        if (it != s->names.end()) return it->second;
    }
    return 0;
}

void stock_block_mgr::get_block_commodity(unsigned id, std::list<unsigned>& out) const {
    std::shared_lock lock(m_lock);
    if (const auto* m = find_members(id)) out.assign(m->begin(), m->end());
}

// Appends to out, where the single-id overload replaces it. Shared stocks repeat: blocks holding
// {5,7} and {7,9} add 5, 7, 7, 9.
void stock_block_mgr::get_block_commodity(const std::list<unsigned>& ids, std::list<unsigned>& out) const {
    std::shared_lock lock(m_lock);
    for (unsigned id : ids)
        if (const auto* m = find_members(id)) out.insert(out.end(), m->begin(), m->end());
}

int stock_block_mgr::get_block_stocks_count(unsigned id) const {
    std::shared_lock lock(m_lock);
    const auto* m = find_members(id);
    return m ? static_cast<int>(m->size()) : 0;
}

void stock_block_mgr::get_blocks_by_stock_id(unsigned stock, std::list<unsigned>& out) const {
    std::shared_lock lock(m_lock);
    if (const auto* l = find_blocks_of(stock)) out.assign(l->begin(), l->end());
}

// Names are added after any text already in out: "A" with blocks B and C becomes "A,B,C".
void stock_block_mgr::get_block_names_by_stockid(unsigned stock, std::wstring& out) const {
    std::shared_lock lock(m_lock);
    const auto* l = find_blocks_of(stock);
    if (!l) return;
    for (uint32_t id : *l) {
        if (!out.empty()) out += L",";
        if (const stBlock* b = find_block(id)) out += plat::text::readField(b->name);
    }
}

bool stock_block_mgr::is_exist_stock(unsigned stock, const std::wstring& block_name) const {
    std::shared_lock lock(m_lock);
    const auto* l = find_blocks_of(stock);
    if (!l) return false;
    for (uint32_t id : *l)
        if (const stBlock* b = find_block(id); b && plat::text::readField(b->name) == block_name) return true;
    return false;
}
