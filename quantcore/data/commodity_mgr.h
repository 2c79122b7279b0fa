#pragma once
// CCommodityMgr: the static records of every commodity the data service
// knows, once per process, with lookups by id, code and name, lot sizes and
// the exported stock lists. Filled by update_commodity, which also creates
// or updates the stock objects of the bar cache.
//
// Thread safety: lookups take the shared lock; a refill fetches (and
// downloads) without the lock and takes it exclusively only to swap the
// tables, so lookups never wait for the data service. A reference from
// get_commodity (id) must not be used across a refill.

#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

#include "feedgate/api/commodity_records.h"

class CCommodityMgr {
public:
    CCommodityMgr();
    CCommodityMgr(const CCommodityMgr&) = delete;
    CCommodityMgr& operator=(const CCommodityMgr&) = delete;
    virtual ~CCommodityMgr() = default;
    // The process's one, filled by the store's loading, which runs first when
    // it has not (quantcore/store/store_loading.h).
    static CCommodityMgr& instance();

    // Refills the table; with download, first fetches the static-data archive
    // into the download folder and has the data service apply it. False when
    // the download fails (the table is unchanged) or the refill throws.
    bool update_commodity(bool download);

    int get_count() const;
    const stCommodity& get_commodity(unsigned id) const;
    void get_commodity(unsigned id, stCommodity& out) const;
    void get_commodity(const std::vector<unsigned>& ids, std::vector<stCommodity>& out) const;
    int get_sharesPerHand(unsigned id) const;
    unsigned get_commodity_id(const std::string& code) const;  // GBK code
    unsigned get_commodity_id(unsigned short exchange, const std::string& code) const;
    unsigned get_commodity_id_by_name(const std::wstring& name) const;
    // Exchanges 1 and 2, listed (status not 0): types 1..6, or type 1 only.
    void get_all_stocks(std::vector<unsigned>& out) const;
    void get_select_stocks(std::vector<unsigned>& out) const;

    // The archive transfer: 0 on status 200, 1 when the transfer failed, 6 on
    // another status; libcurl's code when an option was refused.
    static int download_file(const std::string& url, const std::string& path);
    // Where the archive is written: temp.zip in the download folder, which
    // is where the data service looks for "temp.zip".
    static std::string archive_path();

private:
    mutable std::shared_mutex m_lock;
    std::map<unsigned, stCommodity> m_records;
    std::multimap<std::string, unsigned> m_codes;
    std::multimap<std::wstring, unsigned> m_names;
};

// Lot size of a record: shares of one lot by commodity type (the record
// carries no trade unit): 1 for types 10, 14, 22; 10 for type 8; else 100.
int lot_size_of(const stCommodity& record);
