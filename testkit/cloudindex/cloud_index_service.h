#pragma once
// The cloud indicator service as a route module of testkit::HttpServer:
//   GET /static/indexconfig/indexconfig.xml   the catalogue: one element per
//       batch with its date in fld_filename
//   GET /static/new_indexfile/<date>.xml      one batch: one element per
//       indicator (fld_id, fld_indexname in UTF-8, fld_indexclass,
//       indexfilepath)
//   GET /cloudindex/files/<name>              an indicator file
// The catalogue and batches answer only with the Host header of the
// indicator site, the files only with that of the data site (else 400).
// An unknown batch or file gets 404; a batch marked failing answers 500.
//
// Threads: setters and readers may be called from any thread.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "testkit/httpd/http_server.h"

namespace testkit::cloudindex {

struct CloudIndicator {
    std::string id;
    std::string nameUtf8;
    std::string indexClass;
    std::string fileUrl;  // as listed (fileUrl() for a file served here)
};

class CloudIndexService {
public:
    CloudIndexService(std::string indexSite, std::string dataSite);
    void install(HttpServer& server);

    // Batch dates in catalogue order, as written ("2013-03-12", "2013/3/9").
    void setCatalogue(std::vector<std::string> dates);
    void setBatch(const std::string& date, std::vector<CloudIndicator> indicators);
    void setBatchFailing(const std::string& date, bool failing);
    void setFile(const std::string& name, std::string bytes);
    static std::string fileUrl(const std::string& baseUrl, const std::string& name);

    int requests(const std::string& path) const;
    int refused() const;

    static std::string catalogueDocument(const std::vector<std::string>& dates);
    static std::string batchDocument(const std::vector<CloudIndicator>& indicators);

private:
    HttpResponse answer(const HttpRequest& request);

    const std::string indexSite_, dataSite_;
    mutable std::mutex lock_;
    std::vector<std::string> dates_;
    std::map<std::string, std::vector<CloudIndicator>> batches_;
    std::set<std::string> failing_;
    std::map<std::string, std::string> files_;
    std::map<std::string, int> requests_;
    int refused_ = 0;
};

}  // namespace testkit::cloudindex
