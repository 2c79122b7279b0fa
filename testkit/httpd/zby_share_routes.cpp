/*
 * Answers the two share routes and records what they were sent. The handlers append under a mutex,
 * and the readers return copies taken under the same mutex, so a test can look at the records
 * while the server runs.
 */
#include "zby_share_routes.h"

namespace testkit {

// Held by shared pointer from the object and from both handlers, so a handler can still record
// after the ZbyShareRoutes object is gone.
struct ZbyShareRoutes::State {
    mutable std::mutex mutex;
    std::vector<std::map<std::string, std::string>> pages;
    std::vector<std::vector<std::pair<std::string, std::string>>> posts;
};

ZbyShareRoutes::ZbyShareRoutes() : state_(std::make_shared<State>()) {}

std::vector<std::map<std::string, std::string>> ZbyShareRoutes::pages() const {
    std::lock_guard lock(state_->mutex);
    return state_->pages;
}

std::vector<std::vector<std::pair<std::string, std::string>>> ZbyShareRoutes::posts() const {
    std::lock_guard lock(state_->mutex);
    return state_->posts;
}

void ZbyShareRoutes::addRoutes(HttpServer& server) {
    // The lambdas capture this copy and not `this`, which is what keeps the state alive.
    auto state = state_;
    server.route("GET", kSharePage, [state](const HttpRequest& request) {
        {
            // The inner block releases the lock before the page is built.
            std::lock_guard lock(state->mutex);
            state->pages.push_back(request.query);
        }
        const auto at = request.query.find("imgurl");
        const std::string picture = at == request.query.end() ? std::string() : at->second;
        return HttpResponse{200,
                            {{"Content-Type", "text/html; charset=utf-8"}},
                            "<html><body style=\"background:#101418\"><img src=\"" + picture + "\"></body></html>"};
    });
    server.route("POST", kAutoShare, [state](const HttpRequest& request) {
        std::vector<std::pair<std::string, std::string>> fields;
        // Pairs in a vector keep the order sent and any repeated names, which a map would lose.
        for (const MultipartField& field : parseMultipart(request)) fields.emplace_back(field.name, field.body);
        // A request without fields gets 400 and is not recorded.
        if (fields.empty()) return HttpResponse{400, {}, "no form"};
        std::lock_guard lock(state->mutex);
        state->posts.push_back(std::move(fields));
        return HttpResponse{200, {}, "OK"};
    });
}

}  // namespace testkit
