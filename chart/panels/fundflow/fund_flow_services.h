#pragma once
// The hosts of the fund-flow services, kept in the section "FundFlow" of
// sys/talvor.ini so an installation (or a test) points them at its own
// servers: the order service (breakeven answers), the fund-flow service (day
// and minute figures) and the file server (the day history files).

#include <filesystem>
#include <string>

struct stFundFlowServices {
    std::string order_url;     // base; "/other/client/order_1.ashx" is appended
    std::string fundflow_url;  // base; "/kmr/stocksdeals.ashx", "/kmr/stockmins.ashx"
    std::string file_url;      // base; "/kmrdata/<code>.bin"
};

// The services of the installation, read on first use.
stFundFlowServices fundFlowServices();
// Reads them again (after the file changed).
void reloadFundFlowServices();
stFundFlowServices readFundFlowServices(const std::filesystem::path& ini_file);
