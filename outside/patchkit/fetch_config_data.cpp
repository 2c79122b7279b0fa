/*
 * Brings an installation's static data up to the server's version. The descriptor names the login
 * list, which holds the local version, and the address that answers with the server's; the two
 * decide which archive is downloaded and given to the service. The new version is recorded only
 * after the service accepted the archive, so a failed run leaves the old number for the next
 * attempt. The exported function supplies the real service and root path.
 */
#include "fetch_config_data.h"

#include <cstdlib>

#include "data_update.h"
#include "feedgate/api/feedgate_api.h"
#include "http_client.h"
#include "login_list.h"
#include "product_descriptor.h"
#include "qvutility.h"

namespace patchkit {

namespace fs = std::filesystem;

namespace {

void logError(const std::string& what) { g_write_log(true, ".di.err", "FetchConfigData: " + what + "\r\n"); }

// The leading decimal number of the server's answer, 0 without one.
int leadingNumber(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

}  // namespace

int FetchConfigDataIn(const fs::path& install, const StaticDataService& service) {
    CProductDescriptor descriptor;
    if (!descriptor.Open(install / "talvor.xml")) {
        logError("no product descriptor");
        return kFailed;
    }
    CLoginList list;
    const fs::path listFile = install / descriptor.GetLogin();
    // An empty name would make listFile the install folder itself, so it is rejected before Open
    // is tried.
    if (descriptor.GetLogin().empty() || !list.Open(listFile)) {
        logError("no login list");
        return kFailed;
    }
    const stHttpConnection direct;
    std::string answer;
    if (!HttpGetString(descriptor.GetDataVersion(), direct, answer)) {
        logError("the data version could not be asked: " + HttpLastError());
        return kFailed;
    }
    // Local 41 and server 42 are one step apart, so the stores are checked; from 41 to 44 the
    // check is skipped. A service without checkDb counts as not sound.
    const int local = list.GetCurrentConfigVer();
    const int server = leadingNumber(answer);
    // The stores are checked only when the incremental archive could do.
    const bool sound = server - local == 1 && service.checkDb && service.checkDb();
    const login::DataArchiveChoice choice =
        login::ChooseDataArchive(local, server, sound, descriptor.GetData(), descriptor.GetIncData());
    if (!choice.download) return kNothingNew;

    std::error_code ec;
    fs::create_directories(install / "QvTemp", ec);
    const fs::path archive = install / "QvTemp" / "config_data.zip";
    if (HttpDownloadFile(choice.url, direct, archive.string(), true, nullptr, false) != 0) {
        logError("the archive was not fetched: " + HttpLastError());
        return kFailed;
    }
    const bool applied = service.apply && service.apply(archive.string());
    // The archive goes whether or not it was applied. A failed removal is ignored and does not
    // change the result.
    fs::remove(archive, ec);
    if (!applied) {
        logError("the data service refused the archive");
        return kRefused;
    }
    list.SetCurrentConfigVer(server);
    list.Save();
    return kNewData;
}

}  // namespace patchkit

extern "C" __attribute__((visibility("default"))) int FetchConfigData() {
    patchkit::StaticDataService service;
    service.checkDb = [] { return CheckDB(); };
    // Any result other than -1 counts as applied.
    service.apply = [](const std::string& archive) { return UpdateStaticData(archive, false) != -1; };
    return patchkit::FetchConfigDataIn(CQvPathMgr::Instance().GetRootPath(), service);
}
