#pragma once
// The routes of the indicator web service that the formula engine calls:
//   GET /kmrinner/kmrif/CensusIndexUseNumber?userName=&indexid=&indexName=
//       &actionName=&useNumber=&code=   one formula use; the code is the MD5
//       (lower-case hex) of the lower-cased escaped user name, escaped
//       formula name and action, followed by the signing constant. A wrong
//       code gets 403 and is not recorded.
//   GET /kmrinner/KMRIF/GetJXGSign?stockid=&indexid=&type=   the signs of a
//       commodity for a formula; indexid is the formula number wrapped in
//       four digits on each side; type 1 (trading system) answers children
//       with fld_buytime/fld_selltime attributes, type 2 children whose text
//       is the time.
// While failing is set both answer 500.
//
// Threads: setters and readers may be called from any thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "testkit/httpd/http_server.h"

namespace testkit::indexsvc {

struct UsageReport {
    std::string user;  // decoded bytes as sent
    std::string indexId;
    std::string name;  // decoded bytes as sent (GBK)
    std::string action;
    std::string useNumber;
};

class FormulaRoutes {
public:
    explicit FormulaRoutes(std::string signingConstant) : constant_(std::move(signingConstant)) {}
    void install(HttpServer& server);

    std::vector<UsageReport> reports() const;
    int rejected() const;
    // Signs of (commodity, formula): pairs of decimal timestamps (second 0
    // for formulas other than trading systems).
    void setSigns(uint32_t stock, int formula, std::vector<std::pair<int64_t, int64_t>> signs);
    void setFailing(bool failing);

    static std::string md5Hex(const std::string& text);

private:
    HttpResponse usage(const HttpRequest& request);
    HttpResponse signs(const HttpRequest& request);

    const std::string constant_;
    mutable std::mutex lock_;
    std::vector<UsageReport> reports_;
    int rejected_ = 0;
    std::map<std::pair<uint32_t, int>, std::vector<std::pair<int64_t, int64_t>>> signs_;
    bool failing_ = false;
};

}  // namespace testkit::indexsvc
