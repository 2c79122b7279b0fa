#pragma once
// Addresses of the fundamentals services, kept in the section
// "FinanceServices" of sys/talvor.ini so an installation (or a test) points
// them at its own hosts: the fundamentals file server (shareholder and
// finance documents) and the report server (institutional ratings).

#include <filesystem>
#include <string>

struct stFinanceServices {
    std::string fundamentals_url;  // scheme and host, no trailing '/'
    std::string report_url;
};

const stFinanceServices& financeServices();
// Reads them again (after the file changed).
void reloadFinanceServices();
stFinanceServices readFinanceServices(const std::filesystem::path& ini_file);
