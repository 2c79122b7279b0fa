#include "settings/spot_settings.h"

#include "platform/system/ini_file.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace spot {

namespace {
constexpr std::size_t kAddressCharacters = 127;  // the reader's buffer holds 128 with the NUL
}

std::filesystem::path settingsFile() { return plat::sys::programFolder() / "trade" / "spot.ini"; }

OrderSettings readOrderSettings(const std::filesystem::path& file) {
    OrderSettings s;
    s.default_ordernum = plat::sys::getPrivateProfileInt(L"system", L"default_ordernum", 1, file);
    s.name_ordertype = plat::sys::getPrivateProfileInt(L"system", L"name_ordertype", 1, file);
    s.makesure_open = plat::sys::getPrivateProfileInt(L"system", L"makesure_open", 1, file);
    s.makesure_openfail = plat::sys::getPrivateProfileInt(L"system", L"makesure_openfail", 1, file);
    s.close_mode = plat::sys::getPrivateProfileInt(L"system", L"close_mode", 1, file);
    s.server_type = plat::sys::getPrivateProfileInt(L"system", L"server_type", 1, file);
    return s;
}

void writeOrderSettings(const OrderSettings& s, const std::filesystem::path& file) {
    const auto flag = [](int value) { return std::wstring(value > 0 ? L"1" : L"0"); };
    plat::sys::writePrivateProfileString(L"system", L"default_ordernum", std::to_wstring(s.default_ordernum), file);
    plat::sys::writePrivateProfileString(L"system", L"name_ordertype", flag(s.name_ordertype), file);
    plat::sys::writePrivateProfileString(L"system", L"makesure_open", flag(s.makesure_open), file);
    plat::sys::writePrivateProfileString(L"system", L"makesure_openfail", flag(s.makesure_openfail), file);
    plat::sys::writePrivateProfileString(L"system", L"close_mode", flag(s.close_mode), file);
}

std::string readServerAddress(int entry, const std::filesystem::path& file) {
    std::wstring address = plat::sys::getPrivateProfileString(L"network", std::to_wstring(entry), L"", file);
    if (address.size() > kAddressCharacters) address.resize(kAddressCharacters);
    return plat::text::toGbk(address);
}

}  // namespace spot
