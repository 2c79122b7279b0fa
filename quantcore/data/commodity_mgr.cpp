/*
 * Holds the commodity records in one table by id, with two multimaps that lead from a code or a
 * name back to an id. A refill can first download an archive and hand it to the data service; it
 * then fetches the records, builds three new tables and swaps them in under one exclusive lock, so
 * readers find indexes and records in step. Lookups by code or name yield an id, which the other
 * lookups turn into a record or a lot size. A miss gives 0, a zero record or an untouched output,
 * depending on the method.
 */
#include "quantcore/data/commodity_mgr.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <curl/curl.h>

#include "quantcore/data/data_api.h"
#include "quantcore/data/formula_settings.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/store/store_loading.h"
#include "qvutility.h"
#include "text/text.h"

namespace {

// A static object, so that get_commodity can return a reference for an unknown id. The scale of
// 100 keeps price division meaningful: a raw 1234 reads as 12.34.
const stCommodity& zeroRecord() {
    static const stCommodity zero = [] {
        stCommodity r;  // every field zero but the scale
        r.scale = 100;
        return r;
    }();
    return zero;
}

size_t writeBlock(char* data, size_t size, size_t count, void* file) {
    if (file) std::fwrite(data, size, count, static_cast<std::FILE*>(file));
    return size * count;  // the whole block counts as taken
}

constexpr const char* kUserAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; .NET CLR 1.1.4322; .NET CLR 2.0.50727; Wii)";

}  // namespace

int lot_size_of(const stCommodity& r) {
    if (r.type == 10 || r.type == 14 || r.type == 22) return 1;
    if (r.type == 8) return 10;
    return 100;
}

CCommodityMgr::CCommodityMgr() = default;

CCommodityMgr& CCommodityMgr::instance() {
    quantcore::ensureStoreLoaded();
    static CCommodityMgr mgr;
    return mgr;
}

// The data service takes update archives only from the download folder
// ("QvTemp", in older installations "Qvtemp"); a relative name is resolved
// there, so "temp.zip" is written there too.
std::string CCommodityMgr::archive_path() {
    const std::filesystem::path root = CQvPathMgr::Instance().GetPath(4);
    std::error_code ec;
    std::filesystem::path folder = root / "QvTemp";
    // The older folder is taken only when "QvTemp" is not a directory and "Qvtemp" is. With
    // neither present, "QvTemp" is created below. The error_code overloads report a file system
    // failure in ec instead of throwing.
    if (!std::filesystem::is_directory(folder, ec) && std::filesystem::is_directory(root / "Qvtemp", ec))
        folder = root / "Qvtemp";
    std::filesystem::create_directories(folder, ec);
    return (folder / "temp.zip").string();
}

int CCommodityMgr::download_file(const std::string& url, const std::string& path) {
    static std::once_flag once;
    // Global set-up must come before the first easy handle. Left to curl_easy_init it could run in
    // several threads at once, which older libcurl does not allow.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Mode "wb" empties an existing archive before the transfer starts, so a failed download does
    // not leave the previous content behind.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    CURL* curl = curl_easy_init();
    int result = 1;
    if (curl) {
        char error[CURL_ERROR_SIZE] = {};
        CURLcode code = CURLE_OK;
        // After the first refused option the remaining ones are skipped and code keeps that error.
        // curl_easy_setopt is variadic, so numeric values need the L suffix to arrive as long. An
        // empty proxy string also overrides proxy environment variables, and NOSIGNAL keeps
        // timeouts from using signals in a threaded process.
        auto set = [&](CURLoption option, auto value) {
            if (code == CURLE_OK) code = curl_easy_setopt(curl, option, value);
        };
        set(CURLOPT_ERRORBUFFER, error);
        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_CONNECTTIMEOUT, 5L);
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_USERAGENT, kUserAgent);
        set(CURLOPT_WRITEFUNCTION, writeBlock);
        set(CURLOPT_WRITEDATA, static_cast<void*>(file));
        set(CURLOPT_PROXY, "");
        set(CURLOPT_NOPROGRESS, 1L);
        if (code != CURLE_OK) {
            result = code;
        } else if (curl_easy_perform(curl) != CURLE_OK) {
            result = 1;
        } else {
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            // With redirects followed, this is the status of the last response. An error page such
            // as a 404 completes the transfer but yields 6.
            result = status == 200 ? 0 : 6;
        }
        curl_easy_cleanup(curl);
    }
    // Closing flushes the buffered tail, which must be on disk before update_commodity has the
    // data service open the archive.
    if (file) std::fclose(file);
    return result;
}

bool CCommodityMgr::update_commodity(bool download) {
    try {
        if (download) {
            const auto& s = quantcore::data::formulaSettings();
            const std::string url = "http://" + s.update_host + ":" + std::to_string(s.update_port) + "/data/data.zip";
            if (download_file(url, archive_path()) != 0) {
                g_write_log(true, ".di.err", "update_commodity: static-data archive download failed\r\n");
                return false;
            }
            quantcore::data::dataApi().updateStaticData("temp.zip", true);
        }
        auto fetched = quantcore::data::dataApi().fetchCommodityDataByMarketID(0);
        // An empty answer, such as the offline table gives, keeps the present records and counts
        // as success.
        if (!fetched || fetched->items.empty()) return true;

        // The tables are built in locals, so an exception up to the swap leaves the old ones in
        // use. After the swap these locals hold the old content, which is freed outside the lock.
        std::map<unsigned, stCommodity> records;
        std::multimap<std::string, unsigned> codes;
        std::multimap<std::wstring, unsigned> names;
        for (const stCommodity& r : fetched->items) {
            // For a duplicate id the first record stays, and the skip keeps a second code or name
            // entry out of the indexes.
            if (!records.emplace(r.id, r).second) continue;
            codes.emplace(plat::text::toGbk(plat::text::readField(r.code)), r.id);
            names.emplace(plat::text::readField(r.name), r.id);
        }
        {
            std::unique_lock lock(m_lock);
            m_records.swap(records);
            m_codes.swap(codes);
            m_names.swap(names);
        }
        // Runs after the lock is released, because a lookup made here from within add_stk would
        // otherwise block on m_lock. If add_stk throws, the result is false although the new
        // tables are already in place.
        for (const stCommodity& r : fetched->items) CStkData::instance().add_stk(r);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int CCommodityMgr::get_count() const {
    std::shared_lock lock(m_lock);
    return static_cast<int>(m_records.size());
}

// Map nodes do not move, so the reference outlives the lock until a refill replaces the table. The
// copying overloads have no such limit.
const stCommodity& CCommodityMgr::get_commodity(unsigned id) const {
    std::shared_lock lock(m_lock);
    auto it = m_records.find(id);
    return it == m_records.end() ? zeroRecord() : it->second;
}

void CCommodityMgr::get_commodity(unsigned id, stCommodity& out) const {
    std::shared_lock lock(m_lock);
    auto it = m_records.find(id);
    // A miss leaves out as the caller prepared it, which lets update_dynadata supply its own
    // defaults.
    if (it != m_records.end()) out = it->second;
}

void CCommodityMgr::get_commodity(const std::vector<unsigned>& ids, std::vector<stCommodity>& out) const {
    std::shared_lock lock(m_lock);
    for (unsigned id : ids) {
        auto it = m_records.find(id);
        // Unknown ids add a zero record, so the appended records match ids position by position.
        out.push_back(it == m_records.end() ? zeroRecord() : it->second);
    }
}

int CCommodityMgr::get_sharesPerHand(unsigned id) const {
    std::shared_lock lock(m_lock);
    auto it = m_records.find(id);
    // An unknown id gives 0, whereas lot_size_of on a zero record would give 100.
    return it == m_records.end() ? 0 : lot_size_of(it->second);
}

unsigned CCommodityMgr::get_commodity_id(const std::string& code) const {
    std::shared_lock lock(m_lock);
    // When several exchanges share a code, find may return any of their entries; the overload with
    // an exchange settles which one.
    auto it = m_codes.find(code);
    return it == m_codes.end() ? 0 : it->second;
}

unsigned CCommodityMgr::get_commodity_id(unsigned short exchange, const std::string& code) const {
    std::shared_lock lock(m_lock);
    // If a code is listed on exchanges 1 and 2, the range holds two ids, and the exchange in each
    // id's record decides.
    auto [first, last] = m_codes.equal_range(code);
    for (auto it = first; it != last; ++it) {
        auto r = m_records.find(it->second);
        if (r != m_records.end() && r->second.exchange == exchange) return it->second;
    }
    return 0;
}

unsigned CCommodityMgr::get_commodity_id_by_name(const std::wstring& name) const {
    std::shared_lock lock(m_lock);
    auto it = m_names.find(name);
    return it == m_names.end() ? 0 : it->second;
}

void CCommodityMgr::get_all_stocks(std::vector<unsigned>& out) const {
    std::shared_lock lock(m_lock);
    // Ids are appended in ascending order, the order of the map.
    for (const auto& [id, r] : m_records)
        if ((r.exchange == 1 || r.exchange == 2) && r.type >= 1 && r.type <= 6 && r.status != 0) out.push_back(id);
}

void CCommodityMgr::get_select_stocks(std::vector<unsigned>& out) const {
    std::shared_lock lock(m_lock);
    for (const auto& [id, r] : m_records)
        if ((r.exchange == 1 || r.exchange == 2) && r.type == 1 && r.status != 0) out.push_back(id);
}
