#pragma once
// The indicator web service as a route module of testkit::HttpServer:
//   GET /kmrinner/KMRIF/GetMyIndexFileEx?fld_username=<user>  the user's
//       indicator-list document
//   GET /kmrinner/KMRIF/GetSqlByUserName?username=<user>      the user's cloud
//       stock-pool SQL script
//   GET /kmrinner/indexfile/<name>                            an indicator file
// Users are matched by the decoded query value (the bytes the client sent).
// An unknown user or file gets 404; while failing is set every route
// answers 500. Bodies are served exactly as set: the data service reads
// documents and scripts in the system code page (GBK), so a test that
// needs Chinese text sets GBK bytes.
//
// Threads: setters may be called from any thread while the server runs.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testkit/httpd/http_server.h"

namespace testkit::indexsvc {

// One "indexinfo" element; an empty text leaves its element out.
struct IndexEntry {
    std::string id;
    std::string name;  // written as given
    std::string fileUrl;
    std::string indexClass;
    std::string time;  // "yyyy-mm-dd hh:mm:ss"
};

// One list element: "indexlist" unless `element` names another; the
// "type" attribute is left out when `type` is empty.
struct IndexList {
    std::string type;
    std::vector<IndexEntry> entries;
    std::string element = "indexlist";
};

// The document <root> with the lists, texts escaped for XML.
std::string indexListDocument(const std::vector<IndexList>& lists);

class IndexService {
public:
    void install(HttpServer& server);

    void setIndexDocument(const std::string& user, std::string body);
    void setSqlScript(const std::string& user, std::string body);
    void setFile(const std::string& name, std::string body);
    // The path of a file set with setFile, to be put behind the base URL.
    static std::string filePath(const std::string& name);
    void setFailing(bool failing);

private:
    HttpResponse document(const HttpRequest& request);
    HttpResponse script(const HttpRequest& request);
    HttpResponse file(const HttpRequest& request);
    HttpResponse lookup(const std::map<std::string, std::string>& bodies, const std::string& key,
                        const char* contentType);

    mutable std::mutex lock_;
    std::map<std::string, std::string> documents_;
    std::map<std::string, std::string> scripts_;
    std::map<std::string, std::string> files_;
    bool failing_ = false;
};

}  // namespace testkit::indexsvc
