#pragma once
// The demo's cloud indicators, published by its web services as the real
// services publish theirs:
// - the cloud indicator service's catalogue: one batch (after the date the
//   seeded installation last updated to) with MACD and KDJ, whose files the
//   terminal downloads as "MACD(云)" and "KDJ(云)" (the indicator group of
//   the "今日行情" page names these two);
// - each demo user's own indicator list on the indicator web service: MACD,
//   which the terminal takes into its formula tree as "MACD(云)" (the page's
//   cloud indicator link applies it), and the signal "MACD金叉" ("MACD金叉(云)"),
//   drawn on the price graph (placement 1), that the automatic-share lists
//   name.
// Call once the HTTP host has started (the lists name files by its address).

#include <string>
#include <vector>

#include "testkit/cloudindex/cloud_index_service.h"
#include "testkit/indexsvc/index_service.h"
#include "testkit/world/world.h"

namespace testkit::demo {

inline constexpr const char* kDemoCloudBatchDate = "2026-12-01";
// The id of MACD in the services' lists (the formula's id in the terminal).
inline constexpr int kDemoCloudMacdId = 5001;
// The id of the signal formula "MACD金叉" in the user's indicator list.
inline constexpr int kDemoCloudSignalId = 5003;

bool publishDemoCloudIndicators(const std::string& baseUrl, const std::vector<std::string>& users,
                                indexsvc::IndexService& index, cloudindex::CloudIndexService& cloud, std::string& error);

// The cloud stock pools of the users' indicators, as the indicator web
// service gives them (the script the data service runs into stockid_tab,
// GBK): "MACD(云)" holds the A shares whose DIF stands above DEA at the
// close of `closedDay`, "MACD金叉(云)" those whose DIF crossed over DEA
// that day.
std::string demoCloudPoolScript(const world::World& world, int closedDay);
void publishDemoCloudPools(const world::World& world, int closedDay, const std::vector<std::string>& users,
                           indexsvc::IndexService& index);

}  // namespace testkit::demo
