/*
 * Runs the data update as a sequence of numbered steps, and holds the two pieces it builds on:
 * choosing an archive and applying it through a library loaded by path. RunDataStep acts on one
 * code; later codes come back through the `post` hook from the download or from a worker thread.
 * Failures do not stop the run: they too lead to the user's hand-over, after which the main
 * program is started. Long work runs on the single worker_ thread, which startWorker joins before
 * using it again.
 */
#include "data_update.h"

#include <charconv>

#include "login_log.h"
#include "system/system.h"
#include "user_record.h"

namespace login {
namespace {

std::wstring wide(const std::string& utf8) { return Utf8ToWide(utf8); }

// Leading decimal digits after an optional sign; 0 when there are none.
int leadingInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    // from_chars leaves `value` alone when it finds no number or one too large for int, so both
    // give 0. It reads a minus sign itself but takes neither leading blanks nor a plus: " +12 x"
    // gives 12.
    int value = 0;
    const char* first = text.data() + i;
    if (i < text.size() && text[i] == '+') ++first;
    std::from_chars(first, text.data() + text.size(), value);
    return value;
}

}  // namespace

bool ApplyDataArchive(const std::filesystem::path& library, const std::string& archive) {
    plat::sys::Library feedport(library);
    if (!feedport.loaded()) return false;
    bool applied = false;
    try {
        using UpdateFn = int (*)(std::string, bool);
        using FiniFn = void (*)();
        // The function takes a std::string by value, so this program and the library must share
        // one C++ ABI.
        const auto update = feedport.function<UpdateFn>("UpdateStaticData");
        if (!update) {
            launcherLog().Write(L"取函数地址UpdateStaticData失败");
            return false;
        }
        // Only -1 counts as a refusal. `applied` is set before FeedportFini is called, so an
        // exception thrown there does not change the answer.
        applied = update(archive, false) != -1;
        const auto fini = feedport.function<FiniFn>("FeedportFini");
        if (!fini) {
            launcherLog().Write(L"取函数地址FeedportFini失败");
            return false;
        }
        fini();  // the next data call connects again
        launcherLog().Write(L"处理盘前数据完成，成功调用libFeedport.so\n");
    } catch (...) {
        launcherLog().Write(L"调用libFeedport.so出现异常");
    }
    return applied;
}

DataArchiveChoice ChooseDataArchive(int localVersion, int serverVersion, bool storesSound,
                                    const std::string& fullUrl, const std::string& incrementalUrl) {
    DataArchiveChoice choice;
    // Local 7 against server 8 with sound stores takes the incremental archive, local 7 against
    // server 9 the full one; server 7 or lower returns the empty choice.
    if (serverVersion <= localVersion) return choice;
    choice.download = true;
    // One version ahead over damaged stores still needs the whole archive.
    choice.incremental = serverVersion - localVersion == 1 && storesSound;
    choice.url = choice.incremental ? incrementalUrl : fullUrl;
    return choice;
}

DataUpdateFlow::DataUpdateFlow(DataUpdateSettings settings, DataService service, Hooks hooks)
    : settings_(std::move(settings)), service_(std::move(service)), hooks_(std::move(hooks)) {}

DataUpdateFlow::~DataUpdateFlow() {
    // The worker uses the settings and hooks through `this`, so it must end before the members are
    // destroyed.
    if (worker_.joinable()) worker_.join();
}

// A run with a new archive goes through 0, 1, 11 and 12, one with nothing to fetch through 0 and
// 12. A failed download gives 0, 2, 12 and a refused archive 0, 1, 4, 12. Other codes are ignored.
void DataUpdateFlow::RunDataStep(unsigned code) {
    switch (code) {
        case 0:
            start();
            break;
        case 1:
        case 3:  // not modified since the archive in place: apply that one
            launcherLog().Write(L"下载数据包成功到: %ls", wide(archivePath().string()).c_str());
            startWorker(kApplyArchive);
            break;
        case 2:
            launcherLog().Write(L"下载数据包失败, URL=%ls, Error=%ls", wide(choice_.url).c_str(),
                                AnsiToWide(HttpLastError()).c_str());
            handOverUser();
            break;
        case 4:
            if (hooks_.workerTimer) hooks_.workerTimer(false);
            launcherLog().Write(L"更新盘前数据失败：%ls", wide(archivePath().string()).c_str());
            handOverUser();
            break;
        case 11:
            if (hooks_.workerTimer) hooks_.workerTimer(false);
            // The version is saved only after the archive was applied. After code 4 the old number
            // stays, so the next run compares against it again.
            if (!serverVersionText_.empty() && settings_.loginList) {
                settings_.loginList->SetCurrentConfigVer(leadingInt(serverVersionText_));
                settings_.loginList->Save();
            }
            handOverUser();
            break;
        case 12:
            if (hooks_.workerTimer) hooks_.workerTimer(false);
            if (hooks_.percent) hooks_.percent(100);
            launcherLog().Write(L"同步自选股完成.");
            if (hooks_.startMainProgram) hooks_.startMainProgram();
            break;
        default:
            break;
    }
}

void DataUpdateFlow::start() {
    // Without a login list the local version counts as 0, so a server version above 0 leads to a
    // download.
    const int local = settings_.loginList ? settings_.loginList->GetCurrentConfigVer() : 0;
    launcherLog().Write(L"当前数据版本号: %d", local);
    std::string body;
    if (!HttpGetString(settings_.dataVersionUrl, settings_.connection, body)) {
        launcherLog().Write(L"取服务器数据版本号失败, URL=%ls, Error=%ls",
                            wide(settings_.dataVersionUrl).c_str(), AnsiToWide(HttpLastError()).c_str());
        handOverUser();
        return;
    }
    serverVersionText_ = body;
    const int server = leadingInt(body);
    launcherLog().Write(L"得到服务器数据版本号：%d", server);
    // The stores are checked only when the incremental archive could do.
    const bool sound = server - local == 1 && service_.checkDb && service_.checkDb();
    // An unset checkDb counts as unsound stores, so even a server just one version ahead then gets
    // the full archive.
    choice_ = ChooseDataArchive(local, server, sound, settings_.dataUrl, settings_.incDataUrl);
    if (!choice_.download) {
        handOverUser();
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(settings_.installFolder / "QvTemp", ec);
    launcherLog().Write(L"开始下载数据包: %ls", wide(choice_.url).c_str());
    // Holds copies of the two hooks rather than `this`, as it is called from the download's
    // thread. For a step message `w` is the code for RunDataStep; for progress `w` and `l` are the
    // received and total sizes.
    auto notify = [post = hooks_.post, progress = hooks_.progress](unsigned message, std::uintptr_t w,
                                                                   std::intptr_t l) {
        if (message == UM_UPDATE_STEP && post) post(static_cast<unsigned>(w));
        else if (message == UM_UPDATE_PROGRESS && progress) progress(w, l);
    };
    // The outcome is not taken from this call; it arrives later as a posted step code.
    HttpDownloadFile(choice_.url, settings_.connection, archivePath().string(), false, notify, true);
}

void DataUpdateFlow::handOverUser() { startWorker(kHandOverUser); }

void DataUpdateFlow::startWorker(Worker kind) {
    // The previous worker has posted its result before this one is asked for.
    if (worker_.joinable()) worker_.join();
    if (kind == kApplyArchive) {
        if (hooks_.status) hooks_.status(L"数据处理中...");
        launcherLog().Write(L"开始处理盘前数据...");
        if (hooks_.percent) hooks_.percent(0);
    } else {
        if (hooks_.status) hooks_.status(L"同步自选股...");
        if (hooks_.percent) hooks_.percent(2);
    }
    // The tick starts before the thread does. The worker's code is queued and handled later on the
    // UI thread, so its stop cannot come ahead of this start.
    if (hooks_.workerTimer) hooks_.workerTimer(true);
    worker_ = std::thread([this, kind] { kind == kApplyArchive ? applyArchiveWorker() : handOverWorker(); });
}

void DataUpdateFlow::applyArchiveWorker() {
    // An unset `apply` hook counts as a refused archive and posts 4.
    const bool applied = service_.apply && service_.apply(archivePath().string());
    if (hooks_.post) hooks_.post(applied ? 11 : 4);
}

void DataUpdateFlow::handOverWorker() {
    const stUserInfo info = MakeUserInfo(settings_.installFolder / "token.dat");
    if (service_.setUserInfo) service_.setUserInfo(info);
    launcherLog().Write(L"同步本人自选股完成;");
    // Posted even when setUserInfo is unset, because code 12 is what starts the main program.
    if (hooks_.post) hooks_.post(12);
}

}  // namespace login
