#pragma once
// One plain request to a test host through libcurl, for tests that read
// the host's pages as a browser would: a GET, or a form POST when a body
// is given. No proxy; the status is 0 when nothing answered. The binary
// links libcurl.

#include <string>

#include <curl/curl.h>

namespace testkit {

struct HttpFetched {
    long status = 0;
    std::string body;
};

inline HttpFetched httpFetch(const std::string& url, const std::string* form = nullptr) {
    HttpFetched page;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    if (form) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->c_str());
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page.body);
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &page.status);
    curl_easy_cleanup(curl);
    return page;
}

}  // namespace testkit
