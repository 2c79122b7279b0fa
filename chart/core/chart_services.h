#pragma once
// Addresses of the web services the charts use, kept in the section
// "ChartServices" of sys/talvor.ini so an installation (or a test) points
// them at its own hosts.

#include <filesystem>
#include <string>

struct stChartServices {
    std::string info_mine_url;   // base of the information mine ("/servlet/mine" is appended)
    std::string pro_sticks_url;  // the pro-sticks series service, full address
    std::string pro_sticks_key;  // signing word of the pro-sticks request
};

// The services of the installation, read on first use.
const stChartServices& chartServices();
// Reads them again (after the file changed).
void reloadChartServices();
stChartServices readChartServices(const std::filesystem::path& ini_file);
