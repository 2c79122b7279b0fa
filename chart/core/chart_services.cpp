/*
 * Reads the web service addresses from the installation's ini file and caches them for the
 * process. chartServices loads them on the first call and reloadChartServices replaces them; both
 * work on the shared record under one mutex.
 */
#include "chart_services.h"

#include <mutex>

#include "qvutility.h"
#include "system/ini_file.h"

namespace {

constexpr const wchar_t* kSection = L"ChartServices";
constexpr const wchar_t* kDefaultMine = L"http://info.talvor.cn";
constexpr const wchar_t* kDefaultProSticks = L"http://quant.talvor.cn/rest/testmongo.aspx";
constexpr const wchar_t* kDefaultProSticksKey = L"talvor-prosticks";

std::mutex g_mutex;
stChartServices g_services;
bool g_loaded = false;

std::filesystem::path installedIni() {
    return std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "talvor.ini";
}

}  // namespace

// Touches no shared state, so it can run while the mutex is held. A key absent from the file takes
// its default. Every trailing slash is cut from the mine address, because a path starting with a
// slash is appended to it.
stChartServices readChartServices(const std::filesystem::path& ini_file) {
    using plat::sys::getPrivateProfileString;
    stChartServices s;
    s.info_mine_url = wstring2utf8string(getPrivateProfileString(kSection, L"info_mine_url", kDefaultMine, ini_file));
    s.pro_sticks_url =
        wstring2utf8string(getPrivateProfileString(kSection, L"pro_sticks_url", kDefaultProSticks, ini_file));
    s.pro_sticks_key =
        wstring2utf8string(getPrivateProfileString(kSection, L"pro_sticks_key", kDefaultProSticksKey, ini_file));
    while (!s.info_mine_url.empty() && s.info_mine_url.back() == '/') s.info_mine_url.pop_back();
    return s;
}

const stChartServices& chartServices() {
    // The lock covers both the check and the load, so simultaneous first calls read the file once.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_loaded) {
        g_services = readChartServices(installedIni());
        g_loaded = true;
    }
    return g_services;
}

void reloadChartServices() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_services = readChartServices(installedIni());
    g_loaded = true;
}
