/*
 * Builds the panels' web addresses from two host settings, each with a built-in default, by adding
 * a fixed path to the host.
 */
#include "news_hosts.h"

#include <filesystem>

#include "qvutility.h"
#include "system/ini_file.h"

namespace newsbox {
namespace {

// Trailing slashes are cut off, however many, because the paths added later begin with one; a host
// ending in "//" would otherwise give three in a row.
std::wstring newsboxSetting(const wchar_t* section, const wchar_t* key, const wchar_t* fallback) {
    const std::filesystem::path ini = std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "talvor.ini";
    std::wstring host = plat::sys::getPrivateProfileString(section, key, fallback, ini);
    while (!host.empty() && host.back() == L'/') host.pop_back();
    return host;
}

}  // namespace

std::wstring newsHost() { return newsboxSetting(L"Terminal", L"news_host", L"http://news.talvor.cn"); }
std::wstring reportHost() { return newsboxSetting(L"FinanceServices", L"report_url", L"http://report.talvor.cn"); }

std::wstring newsFragmentAddress() { return newsHost() + L"/info/scroll/scroll.inc"; }
std::wstring newsVideoAddress() { return newsHost() + L"/web/tv.html"; }
std::wstring toolboxAppsAddress() { return reportHost() + L"/client/box.php"; }

}  // namespace newsbox
