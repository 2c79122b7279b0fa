#pragma once
// The installation data generated from the synthetic market: the
// configuration database (table definitions, column titles, string table),
// the static database (exchanges, commodities, blocks, dividends, financial
// figures) and the client database (the user's groups), laid out as the
// data service finds them under its program folder. SCHEMA.md documents
// every table.

#include <cstdint>
#include <string>

#include "testkit/world/world.h"

namespace testkit::seed {

// The signing constant the seeded formula engine and the testkit's indicator
// web service share.
inline constexpr const char* kSigningConstant = "tlvtest13";
// The Host headers the seeded formula engine sends: the indicator web
// service, and the cloud indicator service's indicator and data sites (the
// testkit's CloudIndexService checks the last two).
inline constexpr const char* kIndexServiceHost = "index.talvor.test";
inline constexpr const char* kCloudIndexSite = "cloudindex.talvor.test";
inline constexpr const char* kCloudDataSite = "clouddata.talvor.test";

struct SeedOptions {
    // Base URL of the testkit HTTP host ("http://127.0.0.1:<port>"); the
    // string table's service addresses point at its routes.
    std::string serviceBaseUrl = "http://127.0.0.1:8080";
    // The user whose default group the client database holds.
    std::string user = "default";
};

// The formula engine's settings ("sys/formula_engine.ini": its services on
// the testkit host) and the cloud catalogue's starting date
// ("cloud_index/config.ini"); false on failure.
bool writeFormulaSettings(const std::string& root, const SeedOptions& options);

// Each writer creates (or replaces) one SQLite file; false on failure.
bool writeConfigDb(const std::string& path, const SeedOptions& options);
bool writeStaticDb(const world::World& world, const std::string& path);
bool writeClientDb(const std::string& path, const SeedOptions& options);

// Writes root/Data/talvor_config.dat, talvor_static.dat, talvor_client.dat
// and the backup copy root/sys/backup/talvor_static.bak.
bool writeInstall(const world::World& world, const std::string& root, const SeedOptions& options);

}  // namespace testkit::seed
