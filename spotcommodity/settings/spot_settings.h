#pragma once
// trade/spot.ini under the program folder: the order settings of [system]
// and the trade servers of [network]. Read and written one key at a time,
// so keys this module does not know survive every write.

#include <filesystem>
#include <string>
#include <vector>

namespace spot {

struct OrderSettings {
    int default_ordernum = 1;
    int name_ordertype = 1;
    int makesure_open = 1;
    int makesure_openfail = 1;
    int close_mode = 1;
    int server_type = 1;
};

std::filesystem::path settingsFile();  // <program folder>/trade/spot.ini

OrderSettings readOrderSettings(const std::filesystem::path& file = settingsFile());
// default_ordernum in decimal; the four flags as "1" (value > 0) or "0".
void writeOrderSettings(const OrderSettings& settings, const std::filesystem::path& file = settingsFile());

// [network] entry `entry` (at most 127 characters), as narrow GBK host:port.
std::string readServerAddress(int entry, const std::filesystem::path& file = settingsFile());

// What the login dialog keeps: the account options of [system] and the
// server list of [network].
struct LoginSettings {
    bool remember_acc = false;  // any value but 0 counts as set
    bool save_acc = false;      // the account field is masked
    std::wstring account;       // read only when remember_acc is set
    int server_type = 1;
    std::vector<std::wstring> servers;  // [network] "0" .. count-1, count 2 when missing
};

LoginSettings readLoginSettings(const std::filesystem::path& file = settingsFile());
// remember_acc and save_acc as "1"/"0"; account when remembered, else empty;
// server_type "1" for any entry but 0, else "0". [network] is never written.
void writeLoginSettings(const LoginSettings& settings, const std::filesystem::path& file = settingsFile());

}  // namespace spot
