#pragma once
// The indicator web service's two share routes for tests and the demo: the
// share page of an uploaded chart picture (GET, echoes what it was asked)
// and the automatic signal share (a multipart form post whose fields are
// kept for the test to read).
//
// Threads: handlers run on the server's thread; the kept requests may be
// read from any thread.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http_server.h"

namespace testkit {

class ZbyShareRoutes {
public:
    static constexpr const char* kSharePage = "/msg/share/ShareZBYPic.aspx";
    static constexpr const char* kAutoShare = "/msg/share/AutoShareZBYInterFace.aspx";

    ZbyShareRoutes();
    void addRoutes(HttpServer& server);

    // The decoded query of every share page asked, oldest first.
    std::vector<std::map<std::string, std::string>> pages() const;
    // The fields of every automatic share posted, in the order sent.
    std::vector<std::vector<std::pair<std::string, std::string>>> posts() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace testkit
