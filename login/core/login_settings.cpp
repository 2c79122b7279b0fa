/*
 * Fills a LoginSettings from one INI section below the install folder. Each text value already in
 * the struct is passed as the fallback of its own lookup, so the defaults live only in the
 * struct's initialisers. Nothing is cached: a new call reads the settings again.
 */
#include "login_settings.h"

#include "login_log.h"
#include "system/ini_file.h"

namespace login {
namespace {

std::string setting(const wchar_t* key, const std::string& fallback, const std::filesystem::path& file) {
    return WideToUtf8(plat::sys::getPrivateProfileString(L"TalvorLogin", key, Utf8ToWide(fallback), file));
}

}  // namespace

std::filesystem::path loginSettingsFile(const std::filesystem::path& installFolder) {
    return installFolder / "sys" / "talvor.ini";
}

LoginSettings loadLoginSettings(const std::filesystem::path& installFolder) {
    const auto file = loginSettingsFile(installFolder);
    LoginSettings settings;
    settings.dnsServers = setting(L"DnsServers", settings.dnsServers, file);
    settings.guest.service = setting(L"GuestService", settings.guest.service, file);
    settings.guest.signingConstant = setting(L"GuestSigningConstant", settings.guest.signingConstant, file);
    settings.userTypeService = setting(L"UserTypeService", settings.userTypeService, file);
    // Only the exact text "1" switches this on; "true", "yes" or a missing key leave it off.
    settings.allowPlainHttpLogin = setting(L"AllowPlainHttpLogin", "0", file) == "1";
    return settings;
}

}  // namespace login
