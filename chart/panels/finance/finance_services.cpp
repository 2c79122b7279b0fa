/*
 * Reads the base addresses of the two fundamentals services from an ini file and keeps them in
 * memory. The first financeServices call loads them unless a reload already has, later calls
 * answer the stored values, and reloadFinanceServices replaces them. One mutex covers both the
 * values and the loaded flag.
 */
#include "finance_services.h"

#include <mutex>

#include "qvutility.h"
#include "system/ini_file.h"

namespace {

constexpr const wchar_t* kFinanceSection = L"FinanceServices";
constexpr const wchar_t* kDefaultFundamentals = L"http://f10.talvor.cn";
constexpr const wchar_t* kDefaultReports = L"http://report.talvor.cn";

std::mutex g_finance_services_mutex;
stFinanceServices g_finance_services;
bool g_finance_services_loaded = false;

std::filesystem::path financeIni() { return std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "talvor.ini"; }

// Trailing slashes are cut because financial_Url appends paths that begin with one. A value of
// slashes only ends up empty, and financial_Url then builds no address.
std::string financeBase(const wchar_t* key, const wchar_t* fallback, const std::filesystem::path& ini_file) {
    std::string url = wstring2utf8string(plat::sys::getPrivateProfileString(kFinanceSection, key, fallback, ini_file));
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace

stFinanceServices readFinanceServices(const std::filesystem::path& ini_file) {
    stFinanceServices s;
    s.fundamentals_url = financeBase(L"fundamentals_url", kDefaultFundamentals, ini_file);
    s.report_url = financeBase(L"report_url", kDefaultReports, ini_file);
    return s;
}

const stFinanceServices& financeServices() {
    std::lock_guard<std::mutex> lock(g_finance_services_mutex);
    if (!g_finance_services_loaded) {
        g_finance_services = readFinanceServices(financeIni());
        g_finance_services_loaded = true;
    }
    return g_finance_services;
}

void reloadFinanceServices() {
    std::lock_guard<std::mutex> lock(g_finance_services_mutex);
    g_finance_services = readFinanceServices(financeIni());
    g_finance_services_loaded = true;
}
