/*
 * Holds one settings object, filled from the ini file on first access and replaced as a whole by a
 * set or a reload. A read starts from the defaults and overwrites the keys it finds.
 */
#include "quantcore/data/formula_settings.h"

#include <filesystem>
#include <mutex>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "qvutility.h"

namespace quantcore::data {
namespace {

std::mutex g_lock;

FormulaSettings& current() {
    static FormulaSettings settings;
    return settings;
}

FormulaSettings readFile() {
    FormulaSettings s;
    const std::string path = formulaSettingsPath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return s;
    boost::property_tree::ptree tree;
    try {
        boost::property_tree::read_ini(path, tree);
    } catch (const std::exception&) {
        g_write_log(true, ".di.err", "formula_engine.ini unreadable, defaults kept\r\n");
        // Nothing has been copied from the tree yet, so s still holds all defaults.
        return s;
    }
    // The present value serves as the fallback, so an absent key leaves it unchanged.
    auto text = [&](const char* key, std::string& value) { value = tree.get<std::string>(std::string("services.") + key, value); };
    text("update_host", s.update_host);
    // Text that is not a number also falls back to the default port.
    s.update_port = tree.get<int>("services.update_port", s.update_port);
    text("index_service_address", s.index_service_address);
    text("index_service_host", s.index_service_host);
    text("cloud_server_address", s.cloud_server_address);
    text("cloud_index_site", s.cloud_index_site);
    text("cloud_data_site", s.cloud_data_site);
    text("fallback_dns_servers", s.fallback_dns_servers);
    text("signing_constant", s.signing_constant);
    text("index_file_key_text", s.index_file_key_text);
    return s;
}

}  // namespace

std::string formulaSettingsPath() { return CQvPathMgr::Instance().GetRootPath() + "/sys/formula_engine.ini"; }

const FormulaSettings& formulaSettings() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::lock_guard lock(g_lock);
        current() = readFile();
    });
    return current();
}

void setFormulaSettings(const FormulaSettings& settings) {
    // Uses up the one-time read first; otherwise a later first call of formulaSettings() would
    // overwrite these settings from the file. It must precede the lock, since that read locks the
    // same non-recursive mutex.
    formulaSettings();
    std::lock_guard lock(g_lock);
    current() = settings;
}

void reloadFormulaSettings() {
    formulaSettings();
    std::lock_guard lock(g_lock);
    current() = readFile();
}

}  // namespace quantcore::data
