#pragma once
// The chart picture sharing service for tests and the demo: an upload route
// that takes a multipart form ("filedata" file part, "username" text part)
// and answers the picture's address, and a fetch route that echoes the Host
// and Cookie headers it received.
//
// Threads: configure before the server starts or between requests; handlers
// run on the server's thread. The counters and the last upload may be read
// from any thread.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "http_server.h"

namespace testkit {

class ShareRoutes {
public:
    static constexpr const char* kUpload = "/rest/uploadFile.aspx";
    static constexpr const char* kEcho = "/share/echo";

    enum class Answer {
        Address,  // 200 with "<base>/pic/<n>/<file name>"
        Ok,       // 200 with "OK" (not an address)
        Error,    // 500
        Slow,     // the address, after delayMs
    };

    struct Upload {
        std::string username;  // as sent (percent-encoded)
        std::string filename;  // of the file part
        std::string bytes;     // of the file part
        std::string userAgent;
    };

    ShareRoutes();

    void setAnswer(Answer answer, int delayMs = 0);
    void addRoutes(HttpServer& server);

    int uploads() const;
    Upload lastUpload() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace testkit
