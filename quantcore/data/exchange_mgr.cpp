/*
 * Caches exchange records by id, together with a map from market label to exchange code. The
 * filling get_exchange fetches a missing id and adds both entries; the const lookups see just what
 * has been added that way. update_exchange empties both maps and runs ids 1 to 7 through the same
 * path.
 */
#include "quantcore/data/exchange_mgr.h"

#include <mutex>

#include "quantcore/data/data_api.h"

exchange_mgr& exchange_mgr::instance() {
    static exchange_mgr mgr;
    return mgr;
}

std::string exchange_mgr::label_of(int exchange) {
    static const char* const labels[] = {"", "SZ", "SH", "DL", "ZZ", "SQ", "ZJ", "HK"};
    return exchange >= 1 && exchange <= 7 ? labels[exchange] : "";
}

void exchange_mgr::get_exchange(unsigned short id, exchange_info& out) {
    {
        std::shared_lock lock(m_lock);
        auto it = m_exchanges.find(id);
        if (it != m_exchanges.end()) {
            out = it->second;
            return;
        }
    }
    exchange_info fresh;
    // A null answer leaves the default record, which is stored as well, so the id is not fetched
    // again until update_exchange.
    if (auto record = quantcore::data::dataApi().fetchExchangeInfo(id)) fresh.info = *record;
    fresh.label = label_of(fresh.info.code);
    std::unique_lock lock(m_lock);
    // If another thread added the id during the fetch, its record stays and is the one returned.
    auto [it, added] = m_exchanges.emplace(id, fresh);
    if (added && !fresh.label.empty()) m_labels.emplace(fresh.label, static_cast<unsigned short>(fresh.info.code));
    out = it->second;
}

const exchange_info& exchange_mgr::get_exchange(unsigned short id) const {
    static const exchange_info none;
    std::shared_lock lock(m_lock);
    auto it = m_exchanges.find(id);
    return it == m_exchanges.end() ? none : it->second;
}

unsigned short exchange_mgr::get_exchange_id(const std::string& label) const {
    std::string upper = label;
    // Stored labels are upper case, so "sz" finds "SZ".
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::shared_lock lock(m_lock);
    auto it = m_labels.find(upper);
    return it == m_labels.end() ? 0 : it->second;
}

unsigned exchange_mgr::get_main_index_id(unsigned short id) const {
    std::shared_lock lock(m_lock);
    auto it = m_exchanges.find(id);
    if (it == m_exchanges.end()) return 0;
    // The choice goes by the code in the fetched record, not by the id; an exchange not held gives
    // 0.
    return it->second.info.code == 1 ? 2185u : it->second.info.code == 2 ? 2318u : 0u;
}

void exchange_mgr::update_exchange() {
    {
        std::unique_lock lock(m_lock);
        m_exchanges.clear();
        m_labels.clear();
    }
    exchange_info out;
    for (unsigned short id = 1; id <= 7; ++id) get_exchange(id, out);
}
