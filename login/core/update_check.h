#pragma once
// The version check of the software update: the upgrade list is fetched
// with the settings of connection modes 0 to 3 in turn; the first mode that
// works is used for every later download of the run.

#include <array>
#include <filesystem>
#include <string>

#include "http_client.h"

// The connection mode that fetched `url` into `target`, or -1 when all four
// attempts failed (each failure is logged).
int DownloadUpgradeList(const std::string& url, const std::array<stHttpConnection, 4>& attempts,
                        const std::filesystem::path& target);
