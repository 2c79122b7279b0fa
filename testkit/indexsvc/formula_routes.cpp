/*
 * Plays the indicator service towards the formula engine: one route checks and records formula
 * uses, the other returns signs a test has set. Tests steer it through the setters and read the
 * results back through reports() and rejected(). One mutex guards all of the changing state, and
 * each handler holds it for its whole run, so a request sees one consistent setting.
 */
#include "testkit/indexsvc/formula_routes.h"

#include <cstdio>

#include "text/digest.h"

namespace testkit::indexsvc {
namespace {

// The raw (still escaped) value of a query key as the client wrote it.
std::string rawQueryValue(const std::string& target, const std::string& key) {
    const auto q = target.find('?');
    if (q == std::string::npos) return {};
    size_t at = q + 1;
    while (at <= target.size()) {
        size_t end = target.find('&', at);
        if (end == std::string::npos) end = target.size();
        const std::string pair = target.substr(at, end - at);
        const auto eq = pair.find('=');
        // The first matching key wins. For "/p?a=%C4&b=1" and key "a" the result is "%C4", escapes
        // untouched; a key without '=' gives an empty string, as a missing key does.
        if (pair.substr(0, eq) == key) return eq == std::string::npos ? std::string() : pair.substr(eq + 1);
        at = end + 1;
    }
    return {};
}

// Unlike rawQueryValue this returns the decoded value; a missing key gives an empty string.
std::string value(const HttpRequest& request, const char* key) {
    const auto it = request.query.find(key);
    return it == request.query.end() ? std::string() : it->second;
}

HttpResponse failure() {
    HttpResponse r;
    r.status = 500;
    r.body = "service failure";
    return r;
}

}  // namespace

std::string FormulaRoutes::md5Hex(const std::string& text) { return plat::text::md5Hex(text); }

// The handlers capture `this`, so the object must outlive the server's use of these routes.
void FormulaRoutes::install(HttpServer& server) {
    server.route("GET", "/kmrinner/kmrif/CensusIndexUseNumber", [this](const HttpRequest& r) { return usage(r); });
    server.route("GET", "/kmrinner/KMRIF/GetJXGSign", [this](const HttpRequest& r) { return signs(r); });
}

std::vector<UsageReport> FormulaRoutes::reports() const {
    std::lock_guard guard(lock_);
    return reports_;
}

int FormulaRoutes::rejected() const {
    std::lock_guard guard(lock_);
    return rejected_;
}

// Replaces the whole list kept for this stock and formula; it does not add to it.
void FormulaRoutes::setSigns(uint32_t stock, int formula, std::vector<std::pair<int64_t, int64_t>> signs) {
    std::lock_guard guard(lock_);
    signs_[{stock, formula}] = std::move(signs);
}

void FormulaRoutes::setFailing(bool failing) {
    std::lock_guard guard(lock_);
    failing_ = failing;
}

HttpResponse FormulaRoutes::usage(const HttpRequest& request) {
    std::lock_guard guard(lock_);
    // Checked before anything else, so a request during a set failure changes neither the reports
    // nor the rejected count.
    if (failing_) return failure();
    // The code is computed over the escaped spelling, so the raw values are needed: decoding would
    // lose how the client wrote them.
    std::string text = rawQueryValue(request.target, "userName") + rawQueryValue(request.target, "indexName") +
                       rawQueryValue(request.target, "actionName");
    // Only ASCII letters change, which also lowers the escapes: "%C4" becomes "%c4". The constant
    // is added afterwards and keeps its case.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    HttpResponse response;
    if (md5Hex(text + constant_) != value(request, "code")) {
        ++rejected_;
        response.status = 403;
        response.body = "bad code";
        return response;
    }
    // The report keeps decoded values, although the code was checked against the raw ones.
    reports_.push_back({value(request, "userName"), value(request, "indexid"), value(request, "indexName"),
                        value(request, "actionName"), value(request, "useNumber")});
    response.body = "<root><result>1</result></root>";
    return response;
}

HttpResponse FormulaRoutes::signs(const HttpRequest& request) {
    std::lock_guard guard(lock_);
    if (failing_) return failure();
    const std::string wrapped = value(request, "indexid");
    HttpResponse response;
    // Four characters on each side leave no formula number unless there are at least nine.
    if (wrapped.size() <= 8) {
        response.status = 400;
        return response;
    }
    // The leading "0" turns a missing stockid into 0; "600105" becomes "0600105", which is still
    // read as decimal 600105.
    const uint32_t stock = static_cast<uint32_t>(std::stoul("0" + value(request, "stockid")));
    // "1234575678" has 10 characters, so 2 are taken from position 4: formula 57.
    const int formula = std::stoi(wrapped.substr(4, wrapped.size() - 8));
    const bool trading = value(request, "type") == "1";
    std::string body = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<root>\n";
    // A pair without signs is not an error: the answer is an empty root element with status 200.
    auto it = signs_.find({stock, formula});
    if (it != signs_.end()) {
        for (const auto& [first, second] : it->second) {
            if (trading)
                body += "  <sign fld_buytime=\"" + std::to_string(first) + "\" fld_selltime=\"" +
                        std::to_string(second) + "\"/>\n";
            else
                body += "  <sign>" + std::to_string(first) + "</sign>\n";
        }
    }
    response.headers["Content-Type"] = "text/xml; charset=gb2312";
    response.body = body + "</root>\n";
    return response;
}

}  // namespace testkit::indexsvc
