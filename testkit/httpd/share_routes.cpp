/*
 * Plays the picture sharing service: it records an upload and answers in the way a test has
 * chosen. Handlers and test share one State object through a shared pointer, and its mutex guards
 * every access. An upload is parsed first, then recorded under the lock, and answered after the
 * lock is released.
 */
#include "share_routes.h"

#include <chrono>
#include <thread>

namespace testkit {

struct ShareRoutes::State {
    mutable std::mutex mutex;
    Answer answer = Answer::Address;
    int delayMs = 0;
    int uploads = 0;
    Upload last;
};

ShareRoutes::ShareRoutes() : state_(std::make_shared<State>()) {}

// Sets both values under one lock, so a request can't combine a new answer with an old delay.
void ShareRoutes::setAnswer(Answer answer, int delayMs) {
    std::lock_guard lock(state_->mutex);
    state_->answer = answer;
    state_->delayMs = delayMs;
}

int ShareRoutes::uploads() const {
    std::lock_guard lock(state_->mutex);
    return state_->uploads;
}

ShareRoutes::Upload ShareRoutes::lastUpload() const {
    std::lock_guard lock(state_->mutex);
    return state_->last;
}

void ShareRoutes::addRoutes(HttpServer& server) {
    // The handler holds its own reference to the state and so doesn't depend on this object's
    // lifetime; the server is captured by reference.
    auto state = state_;
    server.route("POST", kUpload, [state, &server](const HttpRequest& request) {
        Upload upload;
        bool hasFile = false;
        for (const MultipartField& field : parseMultipart(request)) {
            // A "filedata" part without a file name doesn't count as a file. If several qualify,
            // the last one is kept.
            if (field.name == "filedata" && !field.filename.empty()) {
                upload.filename = field.filename;
                upload.bytes = field.body;
                hasFile = true;
            } else if (field.name == "username") {
                upload.username = field.body;
            }
        }
        if (auto it = request.headers.find("user-agent"); it != request.headers.end()) upload.userAgent = it->second;
        Answer answer;
        int delayMs;
        int number;
        {
            // Copies the settings and releases the lock before any sleep, so a slow answer doesn't
            // block uploads() or setAnswer().
            std::lock_guard lock(state->mutex);
            answer = state->answer;
            delayMs = state->delayMs;
            if (hasFile) {
                // The upload is counted before the answer is chosen, so uploads answered with
                // Error count too.
                number = ++state->uploads;
                state->last = upload;
            } else {
                number = 0;
            }
        }
        if (!hasFile) return HttpResponse{400, {}, "no file"};
        if (answer == Answer::Slow) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        switch (answer) {
            case Answer::Ok: return HttpResponse{200, {}, "OK"};
            case Answer::Error: return HttpResponse{500, {}, "failed"};
            // Address and Slow both end here; the second upload, named a.png, gets an address
            // ending in "/pic/2/a.png".
            default:
                return HttpResponse{200, {}, server.baseUrl() + "/pic/" + std::to_string(number) + "/" + upload.filename};
        }
    });
    server.route("GET", kEcho, [](const HttpRequest& request) {
        // A header that wasn't sent appears as an empty value, so the reply keeps its form.
        const auto header = [&](const char* name) {
            const auto it = request.headers.find(name);
            return it == request.headers.end() ? std::string() : it->second;
        };
        return HttpResponse{200, {}, "host=" + header("host") + ";cookie=" + header("cookie")};
    });
}

}  // namespace testkit
