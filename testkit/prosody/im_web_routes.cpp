#include "im_web_routes.h"

#include "http_server.h"

namespace testkit {

void ImWebRoutes::addFile(const std::string& path, std::string bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    files_[path] = std::move(bytes);
}

void ImWebRoutes::addUserData(const std::string& user, std::string xml) {
    std::lock_guard<std::mutex> guard(lock_);
    users_[user] = std::move(xml);
}

void ImWebRoutes::addAccount(const std::string& user) {
    std::lock_guard<std::mutex> guard(lock_);
    accounts_.emplace(user, static_cast<int>(accounts_.size()) + 1000);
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
    server.route("GET", kUserData, [this](const HttpRequest& request) {
        ImWebRequest seen = describe(request);
        HttpResponse response;
        {
            std::lock_guard<std::mutex> guard(lock_);
            const auto name = seen.query.find("username");
            const auto it = name == seen.query.end() ? users_.end() : users_.find(name->second);
            if (it == users_.end()) response.status = 404;
            else response.body = it->second, response.headers["Content-Type"] = "text/xml; charset=utf-8";
        }
        record(std::move(seen));
        return response;
    });
    server.route("GET", kUserList, [this](const HttpRequest& request) {
        ImWebRequest seen = describe(request);
        int id = -1;
        {
            std::lock_guard<std::mutex> guard(lock_);
            const auto key = seen.query.find("key");
            const auto it = key == seen.query.end() ? accounts_.end() : accounts_.find(key->second);
            if (it != accounts_.end()) id = it->second;
        }
        record(std::move(seen));
        HttpResponse response;
        response.headers["Content-Type"] = "text/xml; charset=utf-8";
        response.body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><user><userid>" + std::to_string(id) +
                        "</userid></user>";
        return response;
    });
    server.route("GET", kModifyInfo, [this](const HttpRequest& request) {
        record(describe(request));
        HttpResponse response;
        response.body = "1";
        return response;
    });
    server.route("POST", kLogoUpload, [this](const HttpRequest& request) {
        ImWebRequest seen = describe(request);
        HttpResponse response;
        const auto file = seen.fields.find("file");
        if (file == seen.fields.end()) response.status = 400;
        else response.body = "OK " + std::to_string(file->second.size());
        record(std::move(seen));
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
