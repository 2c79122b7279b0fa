#pragma once
// The IM client's web services for tests and the demo, an httpd route
// module: the picture upload, stored files for download and the
// micro-blog post. Every request is recorded (cookie header included, so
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

    // A file served at kFiles + "/" + path.
    void addFile(const std::string& path, std::string bytes);
    void install(HttpServer& server);
    std::vector<ImWebRequest> requests() const;

private:
    void record(ImWebRequest request);

    mutable std::mutex lock_;
    std::map<std::string, std::string> files_;
    std::vector<ImWebRequest> requests_;
};

}  // namespace testkit
