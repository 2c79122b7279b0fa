#pragma once
// The client's file transporter: picture uploads, downloads of received
// and stored files, posts to the micro-blog. Each transfer runs on a worker
// thread of its own with the sign-in cookie; its completion runs on the UI
// thread with the reply. Refusals return at once with the error text.
//
// Threads: every member is called on the UI thread. Workers are joined by
// Shutdown (also at destruction).
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/http_result.h"
#include "net/worker_set.h"

namespace utils {

// (result, the context text given with the request)
using TransferCompletion = std::function<void(const THttpResponseResult&, const std::wstring&)>;

class CFileTransporterImpl {
public:
    CFileTransporterImpl() = default;
    ~CFileTransporterImpl();
    CFileTransporterImpl(const CFileTransporterImpl&) = delete;
    CFileTransporterImpl& operator=(const CFileTransporterImpl&) = delete;

    static CFileTransporterImpl& Instance();

    // Uploads the file to the option "FileUploadURL". False with "配置错误，
    // 上传文件地址为空", "已经再上传相同的文件" or "参数错误".
    bool Upload(const std::filesystem::path& file, const std::wstring& context, TransferCompletion completion,
                std::wstring* error = nullptr);
    // Non-zero when the upload of a ".jpg" or ".png" file to `url` started;
    // "参数错误" or "已经再上传相同目的URL的文件".
    int UploadToUrl(const std::string& url, const std::filesystem::path& file, std::wstring& error,
                    TransferCompletion completion);
    // Downloads `url` into the "downloads" folder of the data folder under
    // `fileName`, which must be one plain name. False with "参数错误" or
    // "已经再下载相同URL的文件".
    bool Download(const std::string& url, const std::wstring& fileName, const std::wstring& context,
                  TransferCompletion completion, std::wstring* error = nullptr);
    // Downloads option "FileDownloadPath"/<first two characters>/<name>, in
    // lower case, into `folder` (the downloads folder when empty): 1 when
    // started, -1 while that address is downloading, 0 for a bad name or a
    // missing option.
    int DownloadStoredFile(const std::filesystem::path& folder, const std::wstring& name,
                           TransferCompletion completion);
    // Posts the text (and a picture) to option "PostWeiboURL" + "&chatname="
    // + the chat name (encoded). False with "微博内容不能为空", "不支持的文件
    // 格式", "获取社区Cookie失败" or "配置错误，上传微博地址为空".
    bool PostToWeibo(const std::wstring& text, const std::filesystem::path& picture, const std::wstring& chatName,
                     std::wstring& error, TransferCompletion completion = {});

    // The downloads folder (made when missing).
    static std::filesystem::path DownloadsFolder();
    void Shutdown();

private:
    struct Job;
    // What is in flight; shared with the completions, which may run after
    // the transporter has gone.
    struct InFlight {
        std::set<std::string> uploadingFiles, uploadingUrls, downloadingUrls;
    };
    void start(std::shared_ptr<Job> job);

    std::shared_ptr<InFlight> inFlight_ = std::make_shared<InFlight>();
    WorkerSet workers_;
};

}  // namespace utils
