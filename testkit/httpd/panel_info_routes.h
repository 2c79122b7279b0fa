#pragma once
// The information pages the single-stock panel's title links name
// (resources/chart/title_url.xml), for tests and the demo:
//   GET /pop/<topic>?code=<goods code>
//       the small pop-up page of a goods on one topic (company, finance,
//       holders, dividend, rating), laid out for the pop-up size that the
//       title link asks for;
//   GET /<topic>
//       the full page of the topic that a click opens.
// Topics outside the list get 404; a code that is not 1 to 16 letters or
// digits gets 400. Figures on the pages come from a hash of topic and code,
// so they are the same on every run.
//
// Threads: configure before the server starts; handlers only read.

#include <functional>
#include <string>

#include "http_server.h"

namespace testkit {

struct PanelInfoConfig {
    // The goods name of a code (UTF-8); unset or empty: the code.
    std::function<std::string(const std::string&)> goods_name;
};

class PanelInfoRoutes {
public:
    explicit PanelInfoRoutes(PanelInfoConfig config = {}) : config_(std::move(config)) {}
    void addRoutes(HttpServer& server) const;

    HttpResponse popupPage(const HttpRequest& request) const;
    HttpResponse fullPage(const HttpRequest& request) const;

    // The topics, with their titles and the pop-up sizes of the links.
    struct Topic {
        const char* path;
        const char* title;
        int width;
        int height;
    };
    static const Topic* findTopic(const std::string& path);

private:
    PanelInfoConfig config_;
};

}  // namespace testkit
