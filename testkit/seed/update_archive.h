#pragma once
// The files of a pre-market static data update: a zip archive of SQL
// scripts (text in the system code page, GBK) and gzip JSON documents of
// commodity and block rows (UTF-8).

#include <string>
#include <utility>
#include <vector>

#include "http_server.h"
#include "testkit/world/world.h"

namespace testkit::seed {

using ArchiveFiles = std::vector<std::pair<std::string, std::string>>;  // name, bytes

std::string makeZip(const ArchiveFiles& files);  // empty on failure
std::string makeGzip(const std::string& bytes);

// UTF-8 to GBK, for script texts.
std::string toGbk(const std::string& utf8);

// The demo update: "createtable.sql" (a new table), "01_listing.sql" (a new
// share listed on the last day of the world) and "02_rename.sql" (a renamed
// share and its membership in the first industry block).
ArchiveFiles demoUpdateScripts(const world::World& world);

// The static data of a share listed on a rolled day (see world/day_roll.h):
// "01_listing.sql" with its code, finance and block rows in `rolled`.
ArchiveFiles listingScripts(const world::World& rolled, const world::Commodity& listing);

// A commodity document of the given commodities (kind 1 and 2 updates).
std::string commodityDocument(const std::vector<world::Commodity>& commodities);
// A block document of the given blocks with all their members (kinds 3, 4).
std::string blockDocument(const std::vector<world::Block>& blocks);

// The update files of the demo on the testkit host:
//   GET /update/static.zip       the scripts of demoUpdateScripts
//   GET /data/data.zip           the same archive, for the formula engine
//   GET /update/codes.json.gz    the commodities of exchange 1 (a kind 1 update)
//   GET /update/blocks.json.gz   the industry blocks (a kind 3 update)
void installUpdateRoutes(HttpServer& server, const world::World& world);

}  // namespace testkit::seed
