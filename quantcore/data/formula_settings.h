#pragma once
// Settings of the formula engine's outside services, read once from
// "sys/formula_engine.ini" under the install root (section [services]); a
// missing file or key keeps the default. The seed points them at the local
// test services.
//
// Thread safety: formulaSettings() may be called from any thread; reload
// only while no request runs (start-up, tests).

#include <string>

namespace quantcore::data {

struct FormulaSettings {
    // Update server of the static-data archive (port fixed by the service).
    std::string update_host = "update.talvor.cn";
    int update_port = 8080;
    // Indicator web service: usage statistics and selection signs.
    std::string index_service_address = "http://index.talvor.cn";
    std::string index_service_host = "index.talvor.cn";
    // Cloud indicator service: catalogue and batches from the indicator site,
    // index files from the data site, all at one server address.
    std::string cloud_server_address = "http://cloud.talvor.cn";
    std::string cloud_index_site = "cloudindex.talvor.cn";
    std::string cloud_data_site = "clouddata.talvor.cn";
    // Four name servers of the resolve retry, comma-separated.
    std::string fallback_dns_servers = "223.5.5.5,223.6.6.6,119.29.29.29,180.76.76.76";
    // The 9-character text the indicator web service expects in signatures.
    std::string signing_constant = "tlvidx913";
    // The fixed text in the key of the current index-file version.
    std::string index_file_key_text = "talvor-cloud-index";
};

const FormulaSettings& formulaSettings();
// Reads the file again (start-up after the root folder is known, tests).
void reloadFormulaSettings();
// Replaces the settings in use (hosts that configure in code, tests).
void setFormulaSettings(const FormulaSettings& settings);
// The file read: <install root>/sys/formula_engine.ini.
std::string formulaSettingsPath();

}  // namespace quantcore::data
