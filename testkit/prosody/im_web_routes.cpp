#include "im_web_routes.h"

#include "http_server.h"

namespace testkit {

void ImWebRoutes::addFile(const std::string& path, std::string bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    files_[path] = std::move(bytes);
}

std::vector<ImWebRequest> ImWebRoutes::requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

void ImWebRoutes::record(ImWebRequest request) {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(std::move(request));
}

namespace {

ImWebRequest describe(const HttpRequest& request) {
    ImWebRequest out;
    out.path = request.path;
    if (auto it = request.headers.find("cookie"); it != request.headers.end()) out.cookie = it->second;
    out.query = request.query;
    for (const auto& field : parseMultipart(request)) {
        out.fields[field.name] = field.body;
        if (!field.filename.empty()) out.fileNames[field.name] = field.filename;
    }
    return out;
}

}  // namespace

void ImWebRoutes::install(HttpServer& server) {
    server.route("POST", kUpload, [this](const HttpRequest& request) {
        ImWebRequest seen = describe(request);
        HttpResponse response;
        const auto file = seen.fields.find("file");
        if (file == seen.fields.end()) {
            response.status = 400;
        } else {
            response.body = "OK " + seen.fileNames["file"] + " " + std::to_string(file->second.size());
        }
        record(std::move(seen));
        return response;
    });
    server.route("GET", std::string(kFiles) + "/*", [this](const HttpRequest& request) {
        record(describe(request));
        HttpResponse response;
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = files_.find(request.path.substr(std::string(kFiles).size() + 1));
        if (it == files_.end()) response.status = 404;
        else response.body = it->second;
        return response;
    });
    server.route("POST", kWeibo, [this](const HttpRequest& request) {
        record(describe(request));
        HttpResponse response;
        response.body = "{\"result\":1}";
        return response;
    });
}

}  // namespace testkit
