#pragma once
// The data mode of the update dialog, without the window: compare the
// local data version with the server's, fetch the full or the incremental
// pre-market archive, have the data service apply it, hand the signed-in
// user to the data side, then start the main program.
//
// Threads: RunDataStep runs on the dialog's UI thread, which owns this
// object. The download reports through `post` from the HTTP client's
// worker, and the data workers (one at a time) from their own thread; the
// owner queues each code and calls RunDataStep with it on the UI thread.
// The destructor joins a running worker.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "feedgate/api/session_records.h"
#include "http_client.h"
#include "login_list.h"
#include "system/hook_table.h"

namespace login {

// The data service as the launcher reaches it (the data-point client).
struct DataService {
    std::function<bool()> checkDb;                          // local stores sound
    std::function<bool(const std::string& archive)> apply;  // archive accepted
    std::function<void(const stUserInfo&)> setUserInfo;
    std::function<int()> closeDb;
    // The data host started, not awaited, as the software check begins and
    // again once the sign-in is accepted (a host that ended meanwhile): the
    // data window after an accepted sign-in needs it for its first call, and
    // the host's own start then runs beside the software check and the
    // sign-in instead of before the user's hand-over.
    std::function<void()> startHost;
    // Ends that host again while nothing has used it: before a package's
    // download (the installation replaces the host's files) and when the
    // sign-in does not succeed (no host of the launcher outlives a launcher
    // that ends there).
    std::function<void()> endUnusedHost;
    // The main program took the run over: that host goes on once the
    // launcher ends. Until then it ends with the launcher, however the
    // launcher ends (killed in its first second, say).
    std::function<void()> handOverHost;

    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("checkDb", &DataService::checkDb, root);
        visit("apply", &DataService::apply, root);
        visit("setUserInfo", &DataService::setUserInfo, root);
        visit("closeDb", &DataService::closeDb, root);
        visit("startHost", &DataService::startHost, root);
        visit("endUnusedHost", &DataService::endUnusedHost, root);
        visit("handOverHost", &DataService::handOverHost, root);
    }
};
static_assert(plat::hooks::namesEveryMember<DataService>());

// The data-point client library loaded by path: the archive is applied by
// its UpdateStaticData and the connection ended by FeedportFini.
bool ApplyDataArchive(const std::filesystem::path& library, const std::string& archive);
// The library's file name in the install folder.
inline constexpr const char kFeedportFile[] = "libFeedport.so";

struct DataArchiveChoice {
    bool download = false;
    bool incremental = false;
    std::string url;
};
// Nothing to fetch unless the server is ahead; the incremental archive only
// when the server is exactly one version ahead and the stores are sound.
DataArchiveChoice ChooseDataArchive(int localVersion, int serverVersion, bool storesSound,
                                    const std::string& fullUrl, const std::string& incrementalUrl);

struct DataUpdateSettings {
    std::filesystem::path installFolder;
    std::string dataVersionUrl;  // the descriptor's TalvorUpdate.DataVersion
    std::string dataUrl;         // TalvorUpdate.Data
    std::string incDataUrl;      // TalvorUpdate.IncData
    stHttpConnection connection;  // the settings of the run's connection mode
    CLoginList* loginList = nullptr;  // the application's list; saved to its own file
};

class DataUpdateFlow {
public:
    struct Hooks {
        std::function<void(unsigned step)> post;             // any thread
        std::function<void(const std::wstring&)> status;     // UI thread
        std::function<void(int percent)> percent;            // UI or worker thread
        std::function<void(bool running)> workerTimer;       // UI thread: start / stop the 70 ms tick
        std::function<void(std::uint64_t received, std::int64_t total)> progress;  // download thread
        std::function<void()> startMainProgram;              // step 12
    };

    enum Worker { kApplyArchive = 1, kHandOverUser = 2 };

    DataUpdateFlow(DataUpdateSettings settings, DataService service, Hooks hooks);
    ~DataUpdateFlow();
    DataUpdateFlow(const DataUpdateFlow&) = delete;
    DataUpdateFlow& operator=(const DataUpdateFlow&) = delete;

    void RunDataStep(unsigned code);

    std::filesystem::path archivePath() const { return settings_.installFolder / "QvTemp" / "temp.zip"; }
    bool incremental() const { return choice_.incremental; }
    const std::string& serverVersionText() const { return serverVersionText_; }

private:
    void start();
    void handOverUser();
    void startWorker(Worker kind);
    void applyArchiveWorker();
    void handOverWorker();

    DataUpdateSettings settings_;
    DataService service_;
    Hooks hooks_;
    std::string serverVersionText_;
    DataArchiveChoice choice_;
    std::thread worker_;
};

}  // namespace login
