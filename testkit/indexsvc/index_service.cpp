/*
 * Serves per-user index documents, per-user scripts and named files from three maps that tests
 * fill through the setters. The three handlers differ only in how they find the key and in the
 * content type; lookup does the rest under the mutex, including the failure switch. Apart from
 * that, indexListDocument turns index lists into the XML text a test can store as a document.
 */
#include "testkit/indexsvc/index_service.h"

namespace testkit::indexsvc {

namespace {

// Shared by the route, filePath and file, so the address given out and the name cut from it always
// fit together.
constexpr const char* kFilePrefix = "/kmrinner/indexfile/";

// Works byte by byte, which suits GB2312 text: both bytes of a Chinese character lie above 127 and
// cannot be taken for one of the four escaped characters.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// An empty value leaves the element out altogether instead of writing an empty one.
void element(std::string& out, const char* name, const std::string& text) {
    if (text.empty()) return;
    out += std::string("      <") + name + ">" + escaped(text) + "</" + name + ">\n";
}

std::string queryValue(const HttpRequest& request, const char* key) {
    const auto it = request.query.find(key);
    return it == request.query.end() ? std::string() : it->second;
}

}  // namespace

// The header declares gb2312 but nothing is converted here, so the strings must already be in that
// encoding. No lists give a bare root element.
std::string indexListDocument(const std::vector<IndexList>& lists) {
    std::string out = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<root>\n";
    for (const IndexList& list : lists) {
        // The element name is written unescaped, so it must be a valid XML name; type and the
        // entry values are escaped.
        out += "  <" + list.element;
        if (!list.type.empty()) out += " type=\"" + escaped(list.type) + "\"";
        out += ">\n";
        for (const IndexEntry& entry : list.entries) {
            out += "    <indexinfo>\n";
            element(out, "indexid", entry.id);
            element(out, "indexname", entry.name);
            element(out, "indexfilepath", entry.fileUrl);
            element(out, "indexclass", entry.indexClass);
            element(out, "indextime", entry.time);
            out += "    </indexinfo>\n";
        }
        out += "  </" + list.element + ">\n";
    }
    return out + "</root>\n";
}

// The handlers capture `this`, so the service must outlive the server's use of these routes.
void IndexService::install(HttpServer& server) {
    server.route("GET", "/kmrinner/KMRIF/GetMyIndexFileEx",
                 [this](const HttpRequest& r) { return document(r); });
    server.route("GET", "/kmrinner/KMRIF/GetSqlByUserName",
                 [this](const HttpRequest& r) { return script(r); });
    server.route("GET", std::string(kFilePrefix) + "*", [this](const HttpRequest& r) { return file(r); });
}

// A second call for the same user replaces the body; the next request gets the new one.
void IndexService::setIndexDocument(const std::string& user, std::string body) {
    std::lock_guard<std::mutex> guard(lock_);
    documents_[user] = std::move(body);
}

void IndexService::setSqlScript(const std::string& user, std::string body) {
    std::lock_guard<std::mutex> guard(lock_);
    scripts_[user] = std::move(body);
}

void IndexService::setFile(const std::string& name, std::string body) {
    std::lock_guard<std::mutex> guard(lock_);
    files_[name] = std::move(body);
}

// The path a client asks for to get the file stored under this name; the name is added without
// escaping.
std::string IndexService::filePath(const std::string& name) {
    return kFilePrefix + name;
}

void IndexService::setFailing(bool failing) {
    std::lock_guard<std::mutex> guard(lock_);
    failing_ = failing;
}

// Takes the lock itself, so callers pass the map by reference without holding it; the mutex is not
// recursive and locking twice would hang. The failure switch comes first, so even a known key gets
// 500 while it is set.
HttpResponse IndexService::lookup(const std::map<std::string, std::string>& bodies, const std::string& key,
                                  const char* contentType) {
    std::lock_guard<std::mutex> guard(lock_);
    HttpResponse response;
    if (failing_) {
        response.status = 500;
        response.body = "service failure";
        return response;
    }
    const auto it = bodies.find(key);
    if (it == bodies.end()) {
        response.status = 404;
        response.body = "not found";
        return response;
    }
    response.headers["Content-Type"] = contentType;
    response.body = it->second;
    return response;
}

HttpResponse IndexService::document(const HttpRequest& request) {
    // A request without the user name looks up the empty key, which gives 404 unless a test stored
    // a body under it.
    return lookup(documents_, queryValue(request, "fld_username"), "text/xml; charset=gb2312");
}

HttpResponse IndexService::script(const HttpRequest& request) {
    return lookup(scripts_, queryValue(request, "username"), "text/plain; charset=gb2312");
}

HttpResponse IndexService::file(const HttpRequest& request) {
    // Undoes filePath: "/kmrinner/indexfile/a.dat" looks up "a.dat". The route's pattern starts
    // with the same prefix, so the path is long enough to cut.
    return lookup(files_, request.path.substr(std::string(kFilePrefix).size()), "application/octet-stream");
}

}  // namespace testkit::indexsvc
