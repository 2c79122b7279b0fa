/*
 * Reads the three service base addresses from the ini file, with a built-in fallback for each, and
 * caches them. One mutex guards the cache and its loaded flag, and callers get a copy, so a later
 * reload does not change what they hold.
 */
#include "fund_flow_services.h"

#include <mutex>

#include "qvutility.h"
#include "system/ini_file.h"

namespace {

constexpr const wchar_t* kFundFlowSection = L"FundFlow";

std::mutex g_fundFlowServicesMutex;
stFundFlowServices g_fundFlowServices;
bool g_fundFlowServicesLoaded = false;

std::filesystem::path fundFlowIni() {
    return std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "talvor.ini";
}

std::string readBase(const wchar_t* key, const wchar_t* fallback, const std::filesystem::path& ini) {
    // The paths appended later begin with a slash, so trailing ones are removed here: "base//"
    // becomes "base".
    std::string base = wstring2utf8string(plat::sys::getPrivateProfileString(kFundFlowSection, key, fallback, ini));
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

}  // namespace

stFundFlowServices readFundFlowServices(const std::filesystem::path& ini_file) {
    stFundFlowServices s;
    s.order_url = readBase(L"order_url", L"http://order.talvor.cn", ini_file);
    s.fundflow_url = readBase(L"fundflow_url", L"http://kmr.talvor.cn", ini_file);
    s.file_url = readBase(L"file_url", L"http://kmrfile.talvor.cn", ini_file);
    return s;
}

stFundFlowServices fundFlowServices() {
    std::lock_guard<std::mutex> lock(g_fundFlowServicesMutex);
    if (!g_fundFlowServicesLoaded) {
        g_fundFlowServices = readFundFlowServices(fundFlowIni());
        // Set after the read, so a read that throws is tried again on the next call.
        g_fundFlowServicesLoaded = true;
    }
    return g_fundFlowServices;
}

// Replaces the cache under the lock; a reader gets either the old set or the new one, not a
// mixture.
void reloadFundFlowServices() {
    std::lock_guard<std::mutex> lock(g_fundFlowServicesMutex);
    g_fundFlowServices = readFundFlowServices(fundFlowIni());
    g_fundFlowServicesLoaded = true;
}
