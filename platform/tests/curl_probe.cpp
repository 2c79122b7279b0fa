// A program that makes one web request through plat_curl and tells, before
// and after, whether libcurl is in the process (the lazy-curl test runs it:
// a test binary cannot see its own start once an earlier test made a call).
// Its request sends the first three bytes of a longer body, so each kind of
// option value (text, number, callback, large size) must reach libcurl
// intact for the answer to be right.

#include <cstdio>
#include <dlfcn.h>
#include <string>

#include <curl/curl.h>

namespace {

const char* curlState() {
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return "not loaded";
    ::dlclose(handle);
    return "loaded";
}

size_t append(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::printf("at start: %s\n", curlState());
    curl_global_cleanup();
    std::printf("after cleanup: %s\n", curlState());

    CURL* curl = curl_easy_init();
    if (curl == nullptr) return 1;
    std::string body;
    static const char kPayload[] = "abcdef";
    curl_easy_setopt(curl, CURLOPT_URL, argv[1]);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, kPayload);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(3));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    std::printf("request: %s, status %ld, body %s\n", curl_easy_strerror(code), status, body.c_str());
    std::printf("after request: %s\n", curlState());
    return 0;
}
