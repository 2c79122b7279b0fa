/*
 * Moves the order and login settings between their structs and an ini file, one key per call.
 * Readers supply a default for each missing key and cap texts and the server count; writers reduce
 * flags to 1 or 0. The two halves share the server_type key: both readers load it, but
 * writeLoginSettings is the one that stores it. Nothing is cached, so each read sees the file as
 * it is at that moment.
 */
#include "settings/spot_settings.h"

#include <algorithm>

#include "platform/system/ini_file.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace spot {

namespace {
constexpr std::size_t kAddressCharacters = 127;  // the reader's buffer holds 128 with the NUL
constexpr std::size_t kAccountCharacters = 258;

// Cuts by wide characters, not bytes; readServerAddress therefore caps before it converts to GBK.
std::wstring capped(std::wstring text, std::size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

// A server count from a hand-edited file must not make the dialog read
// millions of keys.
constexpr int kMaxServers = 256;
}

std::filesystem::path settingsFile() { return plat::sys::programFolder() / "trade" / "spot.ini"; }

OrderSettings readOrderSettings(const std::filesystem::path& file) {
    OrderSettings s;
    // The numbers are taken as they stand in the file: a flag of 5 is loaded as 5 and becomes 1 at
    // the next write.
    s.default_ordernum = plat::sys::getPrivateProfileInt(L"system", L"default_ordernum", 1, file);
    s.name_ordertype = plat::sys::getPrivateProfileInt(L"system", L"name_ordertype", 1, file);
    s.makesure_open = plat::sys::getPrivateProfileInt(L"system", L"makesure_open", 1, file);
    s.makesure_openfail = plat::sys::getPrivateProfileInt(L"system", L"makesure_openfail", 1, file);
    s.close_mode = plat::sys::getPrivateProfileInt(L"system", L"close_mode", 1, file);
    s.server_type = plat::sys::getPrivateProfileInt(L"system", L"server_type", 1, file);
    return s;
}

void writeOrderSettings(const OrderSettings& s, const std::filesystem::path& file) {
    // Zero and negative values both give 0, unlike server_type in writeLoginSettings, where -1
    // gives 1.
    const auto flag = [](int value) { return std::wstring(value > 0 ? L"1" : L"0"); };
    plat::sys::writePrivateProfileString(L"system", L"default_ordernum", std::to_wstring(s.default_ordernum), file);
    plat::sys::writePrivateProfileString(L"system", L"name_ordertype", flag(s.name_ordertype), file);
    plat::sys::writePrivateProfileString(L"system", L"makesure_open", flag(s.makesure_open), file);
    plat::sys::writePrivateProfileString(L"system", L"makesure_openfail", flag(s.makesure_openfail), file);
    plat::sys::writePrivateProfileString(L"system", L"close_mode", flag(s.close_mode), file);
}

std::string readServerAddress(int entry, const std::filesystem::path& file) {
    return plat::text::toGbk(capped(plat::sys::getPrivateProfileString(L"network", std::to_wstring(entry), L"", file),
                                    kAddressCharacters));
}

LoginSettings readLoginSettings(const std::filesystem::path& file) {
    LoginSettings s;
    s.remember_acc = plat::sys::getPrivateProfileInt(L"system", L"remember_acc", 0, file) != 0;
    s.save_acc = plat::sys::getPrivateProfileInt(L"system", L"save_acc", 0, file) != 0;
    // Without remember_acc the account stays empty, even if the file still holds one.
    if (s.remember_acc)
        s.account = capped(plat::sys::getPrivateProfileString(L"system", L"account", L"", file), kAccountCharacters);
    s.server_type = plat::sys::getPrivateProfileInt(L"system", L"server_type", 1, file);
    // The cap works on large counts; a zero or negative count skips the loop and leaves the list
    // empty.
    const int count = std::min(plat::sys::getPrivateProfileInt(L"network", L"count", 2, file), kMaxServers);
    // A missing entry is added as an empty text, so an index in servers stays equal to the key in
    // the file and to the entry number readServerAddress takes.
    for (int i = 0; i < count; ++i)
        s.servers.push_back(
            capped(plat::sys::getPrivateProfileString(L"network", std::to_wstring(i), L"", file), kAddressCharacters));
    return s;
}

void writeLoginSettings(const LoginSettings& s, const std::filesystem::path& file) {
    plat::sys::writePrivateProfileString(L"system", L"remember_acc", s.remember_acc ? L"1" : L"0", file);
    plat::sys::writePrivateProfileString(L"system", L"save_acc", s.save_acc ? L"1" : L"0", file);
    // Turning remember_acc off also wipes an account stored earlier.
    plat::sys::writePrivateProfileString(L"system", L"account", s.remember_acc ? s.account : L"", file);
    plat::sys::writePrivateProfileString(L"system", L"server_type", s.server_type != 0 ? L"1" : L"0", file);
}

}  // namespace spot
