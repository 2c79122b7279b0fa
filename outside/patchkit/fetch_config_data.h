#pragma once
// Patchkit: the running terminal's check for new static data on a new
// trading day. It asks the update server for the data version (the product
// descriptor's DataVersion address), compares it with the version the login
// list records, fetches the full or the incremental archive when the
// server is ahead, has the data service apply it and records the new
// version.
//
// Results: 0 new static data was applied (the caller reloads it), 2 nothing
// new, 1 the installation, the server or the archive failed, 3 the data
// service refused the archive.
//
// Synchronous; any thread (the terminal calls it on its UI thread).

#include <filesystem>
#include <functional>
#include <string>

namespace patchkit {

enum : int { kNewData = 0, kFailed = 1, kNothingNew = 2, kRefused = 3 };

// The data service as the check reaches it.
struct StaticDataService {
    std::function<bool()> checkDb;                          // local stores sound
    std::function<bool(const std::string& archive)> apply;  // archive accepted
};

int FetchConfigDataIn(const std::filesystem::path& installFolder, const StaticDataService& service);

}  // namespace patchkit

// The installation's check over the program's data service.
extern "C" int FetchConfigData();
