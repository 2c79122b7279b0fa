/*
 * Records uploaded files and answers each one in the way a test has chosen. A test installs the
 * route, may pick another answer, and later reads the uploads back. The handler and the
 * UploadRoute share one State block, whose mutex guards the chosen answer and the list of uploads.
 */
#include "testkit/indexsvc/upload_route.h"

namespace testkit::indexsvc {

struct UploadRoute::State {
    mutable std::mutex mutex;
    Answer answer = Answer::Address;
    std::string body;
    std::vector<Upload> uploads;
};

UploadRoute::UploadRoute() : state_(std::make_shared<State>()) {}

void UploadRoute::setAnswer(Answer answer, std::string body) {
    std::lock_guard lock(state_->mutex);
    state_->answer = answer;
    state_->body = std::move(body);
}

std::vector<UploadRoute::Upload> UploadRoute::uploads() const {
    std::lock_guard lock(state_->mutex);
    return state_->uploads;
}

void UploadRoute::install(HttpServer& server) {
    // The handler holds its own share of the state, so a request can still be served after this
    // UploadRoute is gone.
    auto state = state_;
    server.route("POST", kPath, [state, &server](const HttpRequest& request) {
        Upload upload;
        bool hasFile = false;
        for (const MultipartField& field : parseMultipart(request)) {
            if (field.name == "indexfile" && !field.filename.empty()) {
                upload.filename = field.filename;
                upload.bytes = field.body;
                hasFile = true;
            } else if (field.name == "username") {
                upload.username = field.body;
            }
        }
        if (!hasFile) return HttpResponse{400, {}, "no file"};
        if (auto it = request.headers.find("user-agent"); it != request.headers.end()) upload.userAgent = it->second;
        // Held through the switch, so the answer and the number in the address belong to this
        // upload. The push comes first, so the first file gets number 1; an upload answered with
        // 500 is recorded too.
        std::lock_guard lock(state->mutex);
        state->uploads.push_back(upload);
        switch (state->answer) {
            case Answer::Ok: return HttpResponse{200, {}, "OK"};
            case Answer::Error: return HttpResponse{500, {}, "failed"};
            case Answer::Body: return HttpResponse{200, {}, state->body};
            default:
                return HttpResponse{200, {},
                                    server.baseUrl() + "/kmrindex/file/" + std::to_string(state->uploads.size()) + "/" +
                                        upload.filename};
        }
    });
}

}  // namespace testkit::indexsvc
