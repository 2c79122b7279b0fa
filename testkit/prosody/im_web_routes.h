#pragma once
// The IM client's web services for tests and the demo, an httpd route
// module: the picture upload, stored files for download, the
// micro-blog post and users' data documents. Every request is recorded (cookie header included, so
// tests can see that it was sent; nothing is logged).
//
// Threads: handlers run on the server's thread; the public members may be
// called from any thread.
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testkit {

class HttpServer;

struct ImWebRequest {
    std::string path;
    std::string cookie;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> fields;     // form fields by name
    std::map<std::string, std::string> fileNames;  // file fields: name -> file name
};

class ImWebRoutes {
public:
    static constexpr const char* kUpload = "/im/upload";
    static constexpr const char* kFiles = "/im/files";  // + "/ab/abcd.png"
    static constexpr const char* kWeibo = "/im/weibo";
    // ?username=<name>&type=1: the user's data document, 404 for others.
    static constexpr const char* kUserData = "/qirvoclient/getuserforim.aspx";
    // ?key=<account>: "<user><userid>N</userid></user>", N -1 for an
    // account not added with addAccount.
    static constexpr const char* kUserList = "/rest/getuserlist.aspx";
    // The profile save (query fields); recorded, answered "1".
    static constexpr const char* kModifyInfo = "/rest/modifyinfoim.aspx";
    // The portrait upload (multipart field "file"); 400 without it.
    static constexpr const char* kLogoUpload = "/upload/logoCutStreamClient.aspx";

    // A file served at kFiles + "/" + path.
    void addFile(const std::string& path, std::string bytes);
    // The document kUserData answers for `user`.
    void addUserData(const std::string& user, std::string xml);
    // An account the user search finds.
    void addAccount(const std::string& user);
    void install(HttpServer& server);
    std::vector<ImWebRequest> requests() const;

private:
    void record(ImWebRequest request);

    mutable std::mutex lock_;
    std::map<std::string, std::string> files_;
    std::map<std::string, std::string> users_;
    std::map<std::string, int> accounts_;
    std::vector<ImWebRequest> requests_;
};

}  // namespace testkit
