#pragma once
// The indicator web service's upload of formula files, a route module of
// testkit::HttpServer:
//   POST /kmrindex/TinyAPI2/UploadIndexFile   multipart form: "indexfile"
//       (a file part) and "username" (the percent-encoded user name, kept
//       as sent). Answers the file's address "<base>/kmrindex/file/<n>/<file
//       name>", or "OK", or 500, or a body the test sets; a form without a
//       file part gets 400 and is not counted.
//
// Threads: handlers run on the server's thread; setters and readers may be
// called from any thread.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testkit/httpd/http_server.h"

namespace testkit::indexsvc {

class UploadRoute {
public:
    static constexpr const char* kPath = "/kmrindex/TinyAPI2/UploadIndexFile";

    enum class Answer { Address, Ok, Error, Body };

    struct Upload {
        std::string filename;  // of the file part
        std::string bytes;     // of the file part
        std::string username;  // as sent
        std::string userAgent;
    };

    UploadRoute();
    void install(HttpServer& server);
    // `body` is the answer of Answer::Body (status 200).
    void setAnswer(Answer answer, std::string body = {});

    std::vector<Upload> uploads() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace testkit::indexsvc
