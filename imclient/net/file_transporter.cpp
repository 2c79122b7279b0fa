/*
 * Runs uploads, downloads and micro-blog posts on worker threads and hands each result back on the
 * UI thread. A public call checks its arguments, reads any file to be sent into memory, fills a
 * Job and passes it to start(), which records the job's key, takes the cookie and starts a worker.
 * The worker performs the transfer and posts a closing call that releases the key and then runs
 * the completion. The in-flight sets are touched on the UI thread alone, so they have no lock. A
 * refused request never reaches start(), and its completion is not called.
 */
#include "net/file_transporter.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/app_options.h"
#include "core/foundation.h"
#include "feedgate/common/http_session.h"
#include "net/cookie_manager.h"
#include "net/ui_dispatcher.h"
#include "system/atomic_file.h"
#include "text/text.h"

namespace utils {

namespace fs = std::filesystem;

namespace {

// Folds A to Z only, whatever the locale; other characters pass unchanged.
std::wstring lower(std::wstring text) {
    for (auto& c : text)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

bool readWhole(const fs::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

void fail(std::wstring* error, const wchar_t* text) {
    if (error) *error = text;
}

}  // namespace

// Held by shared_ptr in both the worker and the closing call, so it outlives the request. The
// transfer may point at this object's own body, so a Job must not be copied or moved once started.
struct CFileTransporterImpl::Job {
    feedgate::common::Transfer transfer;
    std::string body;
    fs::path target;  // downloads: the final file
    TransferCompletion completion;
    std::wstring context;
    // The in-flight entry to release when done: which set, which key.
    std::set<std::string> InFlight::*set = nullptr;
    std::string key;
};

CFileTransporterImpl::~CFileTransporterImpl() { Shutdown(); }

CFileTransporterImpl& CFileTransporterImpl::Instance() {
    static CFileTransporterImpl transporter;
    return transporter;
}

fs::path CFileTransporterImpl::DownloadsFolder() {
    const fs::path folder = GetUserDataFolder() / "downloads";
    CreateDirectoryTree(folder);
    return folder;
}

void CFileTransporterImpl::start(std::shared_ptr<Job> job) {
    // Recorded before the worker starts, so a repeat request made right after this one is refused.
    // A null set means the job is not tracked.
    if (job->set) (inFlight_.get()->*(job->set)).insert(job->key);
    job->transfer.cookie = GetCookieManager().CookieValue();
    // The closing call may run after the transporter is destroyed; lock() then gives null and the
    // release is skipped, while the completion still runs.
    std::weak_ptr<InFlight> inFlight = inFlight_;
    workers_.Start([job, inFlight] {
        std::FILE* file = nullptr;
        fs::path partial;
        if (!job->target.empty()) {
            // The download is written beside its target, "a.png" as "a.png.part", so a broken
            // transfer never shows up under the final name.
            partial = job->target.string() + ".part";
            file = std::fopen(partial.c_str(), "wb");
            job->transfer.file = file;
        } else {
            job->transfer.body = &job->body;
        }
        THttpResponseResult result;
        if (job->target.empty() || file != nullptr) {
            const auto outcome = feedgate::common::perform(job->transfer);
            result.status = outcome.status;
            // -1 when the transfer could not be set up, else the transfer's own code, else 0 for
            // status 200 and 1 for another status. A completed 404 thus gives errorCode 1 with
            // status 404.
            result.errorCode = !outcome.setup ? -1 : outcome.code != 0 ? outcome.code : outcome.status == 200 ? 0 : 1;
        } else {
            result.errorCode = -1;
        }
        if (file != nullptr) {
            // Closed before the commit, so that buffered bytes are written out before the file
            // takes its final name.
            std::fclose(file);
            std::error_code ec;
            if (result.errorCode == 0) {
                if (plat::sys::commitFile(partial, job->target)) {
                    result.file = job->target;
                } else {
                    result.errorCode = -1;
                    fs::remove(partial, ec);
                }
            } else {
                fs::remove(partial, ec);
            }
        }
        result.body = plat::text::fromUtf8(job->body);
        CAsyncFuncWndDispatcherImpl::Instance().Post([job, result, inFlight] {
            // Released before the completion runs, so the completion may itself start the same
            // transfer again.
            if (auto flight = inFlight.lock(); flight && job->set) (flight.get()->*(job->set)).erase(job->key);
            if (job->completion) job->completion(result, job->context);
        });
    });
}

// Blocks until the workers end. Completions they have posted are still queued and run later.
void CFileTransporterImpl::Shutdown() { workers_.JoinAll(); }

bool CFileTransporterImpl::Upload(const fs::path& file, const std::wstring& context, TransferCompletion completion,
                                  std::wstring* error) {
    const std::wstring url = GetAppOption(L"FileUploadURL");
    if (url.empty()) return fail(error, L"配置错误，上传文件地址为空"), false;
    if (inFlight_->uploadingFiles.count(file.string())) return fail(error, L"已经再上传相同的文件"), false;
    std::string bytes;
    // The file is read here, on the calling thread, so later changes to it don't affect the
    // upload.
    if (file.empty() || !completion || !readWhole(file, bytes)) return fail(error, L"参数错误"), false;
    auto job = std::make_shared<Job>();
    job->transfer.url = plat::text::toUtf8(url);
    job->transfer.post = true;
    job->transfer.names = {"file"};
    job->transfer.values = {std::move(bytes)};
    job->transfer.fileNames = {file.filename().string()};
    job->transfer.who = "Upload";
    job->completion = std::move(completion);
    job->context = context;
    job->set = &InFlight::uploadingFiles;
    // The key is the path as given; two spellings of one path count as two files.
    job->key = file.string();
    start(job);
    return true;
}

int CFileTransporterImpl::UploadToUrl(const std::string& url, const fs::path& file, std::wstring& error,
                                      TransferCompletion completion) {
    if (url.empty() || file.empty() || !completion) return error = L"参数错误", 0;
    // Keyed by destination, not by file: a second picture for the same URL is refused while the
    // first is under way.
    if (inFlight_->uploadingUrls.count(url)) return error = L"已经再上传相同目的URL的文件", 0;
    const std::wstring extension = lower(GetFileExtension(file.wstring()));
    std::string bytes;
    if ((extension != L".jpg" && extension != L".png") || !readWhole(file, bytes)) return error = L"参数错误", 0;
    auto job = std::make_shared<Job>();
    job->transfer.url = url;
    job->transfer.post = true;
    job->transfer.names = {"file"};
    job->transfer.values = {std::move(bytes)};
    job->transfer.fileNames = {file.filename().string()};
    job->transfer.who = "UploadToUrl";
    job->completion = std::move(completion);
    job->set = &InFlight::uploadingUrls;
    job->key = url;
    start(job);
    return 1;
}

bool CFileTransporterImpl::Download(const std::string& url, const std::wstring& fileName, const std::wstring& context,
                                    TransferCompletion completion, std::wstring* error) {
    if (url.empty() || !IsPlainFileName(fileName) || !completion) return fail(error, L"参数错误"), false;
    if (inFlight_->downloadingUrls.count(url)) return fail(error, L"已经再下载相同URL的文件"), false;
    auto job = std::make_shared<Job>();
    job->transfer.url = url;
    job->transfer.who = "Download";
    job->target = DownloadsFolder() / plat::text::toUtf8(fileName);
    job->completion = std::move(completion);
    job->context = context;
    job->set = &InFlight::downloadingUrls;
    job->key = url;
    start(job);
    return true;
}

int CFileTransporterImpl::DownloadStoredFile(const fs::path& folder, const std::wstring& name,
                                             TransferCompletion completion) {
    const std::wstring base = GetAppOption(L"FileDownloadPath");
    // The length check keeps the two-character folder name below whole.
    if (base.empty() || name.size() < 2 || !IsPlainFileName(name) || !completion) return 0;
    // The option's own text is lowered too: base "/Files" and name "AB12.PNG" give
    // "/files/ab/ab12.png". The lowered address is also the in-flight key, so names differing only
    // in case count as one download. The saved file keeps the name's case.
    const std::string url = plat::text::toUtf8(lower(base + L"/" + name.substr(0, 2) + L"/" + name));
    if (inFlight_->downloadingUrls.count(url)) return -1;
    const fs::path destination = folder.empty() ? DownloadsFolder() : folder;
    // Also covers the default folder, since DownloadsFolder() doesn't report a failed creation.
    if (!CreateDirectoryTree(destination)) return 0;
    auto job = std::make_shared<Job>();
    job->transfer.url = url;
    job->transfer.who = "DownloadStoredFile";
    job->target = destination / plat::text::toUtf8(name);
    job->completion = std::move(completion);
    job->set = &InFlight::downloadingUrls;
    job->key = url;
    start(job);
    return 1;
}

// Sets no in-flight key, so equal posts may run side by side, and the completion may be empty.
bool CFileTransporterImpl::PostToWeibo(const std::wstring& text, const fs::path& picture, const std::wstring& chatName,
                                       std::wstring& error, TransferCompletion completion) {
    const std::wstring base = GetAppOption(L"PostWeiboURL");
    if (base.empty()) return error = L"配置错误，上传微博地址为空", false;
    if (text.empty()) return error = L"微博内容不能为空", false;
    std::string pictureBytes;
    if (!picture.empty()) {
        static const wchar_t* allowed[] = {L".jpg", L".png", L".gif", L".bmp", L".jpeg"};
        const std::wstring extension = lower(GetFileExtension(picture.wstring()));
        bool known = false;
        for (const wchar_t* e : allowed) known = known || extension == e;
        if (!known) return error = L"不支持的文件格式", false;
        if (!readWhole(picture, pictureBytes)) return error = L"参数错误", false;
    }
    // Unlike the other transfers, which start even without a cookie, a post is refused before
    // sign-in.
    if (GetCookieManager().CookieValue().empty()) return error = L"获取社区Cookie失败", false;
    auto job = std::make_shared<Job>();
    // Joined with "&", so the option must already hold the start of a query.
    job->transfer.url = plat::text::toUtf8(base) + "&chatname=" + UrlEncode(chatName);
    job->transfer.post = true;
    job->transfer.names = {"content"};
    job->transfer.values = {plat::text::toUtf8(text)};
    if (!picture.empty()) {
        job->transfer.names.push_back("pic");
        job->transfer.values.push_back(std::move(pictureBytes));
        // File names go by position with the fields: the empty first entry belongs to "content",
        // the second to "pic".
        job->transfer.fileNames = {"", picture.filename().string()};
    }
    job->transfer.who = "PostToWeibo";
    job->completion = std::move(completion);
    start(job);
    return true;
}

}  // namespace utils
