/*
 * Answers requests for the catalogue, the batches and the indicator files from tables that the
 * setters fill, building the XML anew each time so that a change shows at the next request. The
 * three routes lead to one method, answer, which checks the host, counts the request and then
 * chooses the document by its path. One mutex guards the tables and counters, since requests and
 * setters may run on different threads.
 */
#include "testkit/cloudindex/cloud_index_service.h"

namespace testkit::cloudindex {
namespace {

constexpr const char* kCatalogue = "/static/indexconfig/indexconfig.xml";
constexpr const char* kBatches = "/static/new_indexfile/";
constexpr const char* kFiles = "/cloudindex/files/";

// Makes text fit for a double-quoted XML attribute. Going byte by byte leaves UTF-8 whole, because
// the bytes of its multi-byte characters are above 0x7F and match no case.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

HttpResponse status(int code, const char* body) {
    HttpResponse r;
    r.status = code;
    r.body = body;
    return r;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

CloudIndexService::CloudIndexService(std::string indexSite, std::string dataSite)
    : indexSite_(std::move(indexSite)), dataSite_(std::move(dataSite)) {}

// The handlers keep a plain pointer to this object, so it must outlive their use by the server.
void CloudIndexService::install(HttpServer& server) {
    server.route("GET", kCatalogue, [this](const HttpRequest& r) { return answer(r); });
    server.route("GET", std::string(kBatches) + "*", [this](const HttpRequest& r) { return answer(r); });
    server.route("GET", std::string(kFiles) + "*", [this](const HttpRequest& r) { return answer(r); });
}

std::string CloudIndexService::catalogueDocument(const std::vector<std::string>& dates) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <data>\n";
    for (const std::string& d : dates) out += "    <item fld_filename=\"" + escaped(d) + "\"/>\n";
    return out + "  </data>\n</root>\n";
}

std::string CloudIndexService::batchDocument(const std::vector<CloudIndicator>& indicators) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <data>\n";
    for (const CloudIndicator& i : indicators)
        out += "    <item fld_id=\"" + escaped(i.id) + "\" fld_indexname=\"" + escaped(i.nameUtf8) +
               "\" fld_indexclass=\"" + escaped(i.indexClass) + "\" indexfilepath=\"" + escaped(i.fileUrl) +
               "\"/>\n";
    return out + "  </data>\n</root>\n";
}

void CloudIndexService::setCatalogue(std::vector<std::string> dates) {
    std::lock_guard guard(lock_);
    dates_ = std::move(dates);
}

// Replaces the whole batch of that date. The catalogue is separate: a date listed there without a
// batch here gets 404, and a batch that is not listed is still served.
void CloudIndexService::setBatch(const std::string& date, std::vector<CloudIndicator> indicators) {
    std::lock_guard guard(lock_);
    batches_[date] = std::move(indicators);
}

// The mark is kept apart from the batch, so clearing it brings the old contents back. It also
// works for a date without a batch, which then answers 500 instead of 404.
void CloudIndexService::setBatchFailing(const std::string& date, bool failing) {
    std::lock_guard guard(lock_);
    if (failing) failing_.insert(date);
    else failing_.erase(date);
}

void CloudIndexService::setFile(const std::string& name, std::string bytes) {
    std::lock_guard guard(lock_);
    files_[name] = std::move(bytes);
}

// Joined as given: baseUrl must not end in a slash, because kFiles begins with one, and name is
// not URL-encoded.
std::string CloudIndexService::fileUrl(const std::string& baseUrl, const std::string& name) {
    return baseUrl + kFiles + name;
}

// Counts by full path, including requests that ended in 404 or 500; those with a wrong host count
// only in refused().
int CloudIndexService::requests(const std::string& path) const {
    std::lock_guard guard(lock_);
    auto it = requests_.find(path);
    return it == requests_.end() ? 0 : it->second;
}

int CloudIndexService::refused() const {
    std::lock_guard guard(lock_);
    return refused_;
}

HttpResponse CloudIndexService::answer(const HttpRequest& request) {
    // Held until the answer is built. The mutex is not recursive, so nothing called from here may
    // lock it again, as requests() does.
    std::lock_guard guard(lock_);
    const auto host = request.headers.find("host");
    const std::string& site = startsWith(request.path, kFiles) ? dataSite_ : indexSite_;
    if (host == request.headers.end() || host->second != site) {
        ++refused_;
        return status(400, "wrong host");
    }
    ++requests_[request.path];
    HttpResponse r;
    if (request.path == kCatalogue) {
        r.headers["Content-Type"] = "text/xml";
        r.body = catalogueDocument(dates_);
        return r;
    }
    if (startsWith(request.path, kBatches)) {
        std::string date = request.path.substr(std::string(kBatches).size());
        // "2013-03-12.xml" becomes "2013-03-12", the key setBatch uses. Slashes in a date stay, so
        // "2013/3/9.xml" finds "2013/3/9".
        if (date.size() > 4 && date.compare(date.size() - 4, 4, ".xml") == 0) date.resize(date.size() - 4);
        if (failing_.count(date)) return status(500, "batch failure");
        auto it = batches_.find(date);
        if (it == batches_.end()) return status(404, "no batch");
        r.headers["Content-Type"] = "text/xml";
        r.body = batchDocument(it->second);
        return r;
    }
    // Whatever is left is taken for a file path. A further route needs its own branch above, as
    // substr throws when the path is shorter than the prefix.
    auto it = files_.find(request.path.substr(std::string(kFiles).size()));
    if (it == files_.end()) return status(404, "no file");
    r.headers["Content-Type"] = "application/octet-stream";
    r.body = it->second;
    return r;
}

}  // namespace testkit::cloudindex
