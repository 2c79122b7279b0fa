/*
 * Performs blocking HTTP transfers with libcurl, one new handle per call. Each public function
 * sets up the library, applies the shared options, chooses a write callback for a string or a
 * file, and runs the transfer. The outcome then goes through one function that logs failures and
 * folds the transfer result and the HTTP status into one number, from which the return value is
 * derived.
 */
#include "feedgate/store/http_fetch.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

#include "feedgate/store/store_log.h"

namespace fgstore {

namespace {

// curl_global_init must not run in several threads at once; call_once lets the first caller finish
// it while the others wait.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The data has no terminator, so its length is passed along. Returning any other number of bytes
// makes libcurl abort the transfer.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// fwrite counts items, libcurl expects bytes. A short write, as on a full disk, therefore ends the
// transfer with an error.
std::size_t writeFile(char* data, std::size_t size, std::size_t count, void* target) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(target)) * size;
}

// NOSIGNAL keeps libcurl from using signals for timeouts, which would disturb a program with
// several threads. The timeout covers the whole transfer, redirects included.
void common(CURL* curl, const std::string& url, const std::string& cookie, long timeoutMs) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    if (!cookie.empty()) curl_easy_setopt(curl, CURLOPT_COOKIE, cookie.c_str());
}

long finish(CURL* curl, CURLcode code, const char* what, const std::string& url) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK || status != 200)
        logError(std::string(what) + " Failed! URL:" + url + ", " + std::to_string(status) + ", " + std::to_string(code) + "\r\n");
    // A transfer that breaks off in the body gives -1 even if status 200 had already arrived.
    return code == CURLE_OK ? status : -1;
}

}  // namespace

bool httpGet(const std::string& cookie, std::string& answer, const std::string& url, int timeoutMs) {
    globalInit();
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    common(curl, url, cookie, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    const long status = finish(curl, curl_easy_perform(curl), "GetURLData", url);
    curl_easy_cleanup(curl);
    return status == 200;
}

bool httpPostForm(const std::string& url, const std::vector<std::string>& names, const std::vector<std::string>& values,
                  const std::string& cookie, std::string& answer) {
    globalInit();
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    common(curl, url, cookie, 10000);
    curl_mime* form = curl_mime_init(curl);
    // Names and values are paired by index; surplus entries of the longer list are not sent.
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, names[i].c_str());
        curl_mime_data(part, values[i].data(), values[i].size());
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    // A header name without a value removes the header: libcurl would otherwise announce larger
    // bodies with "Expect: 100-continue" and wait for the reply.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    const long status = finish(curl, curl_easy_perform(curl), "PostURLData", url);
    // The list and the form must outlive the transfer, as the handle only refers to them.
    curl_slist_free_all(headers);
    curl_mime_free(form);
    curl_easy_cleanup(curl);
    return status == 200;
}

// The target is emptied before the transfer starts, and the body is written whatever the status:
// after a result of 1 or 2 the file may hold an error page or part of the data.
int httpGetFile(const std::string& url, const std::string& path, int timeoutMs) {
    globalInit();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    CURL* curl = file ? curl_easy_init() : nullptr;
    if (!curl) {
        if (file) std::fclose(file);
        logError("GetURLFile Failed! URL:" + url + "\r\n");
        return 2;
    }
    common(curl, url, std::string(), timeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    const long status = finish(curl, curl_easy_perform(curl), "GetURLFile", url);
    curl_easy_cleanup(curl);
    std::fclose(file);
    return status == 200 ? 0 : status < 0 ? 2 : 1;
}

}  // namespace fgstore
