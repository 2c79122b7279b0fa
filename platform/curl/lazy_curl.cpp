// libcurl's calls, loaded when a program first makes one.
//
// libcurl brings some thirty libraries of its own (two TLS stacks, Kerberos,
// LDAP, SSH, RTMP, IDN, HTTP/2...), whose mapping, relocations and
// constructors cost a program's start tens of milliseconds, although most
// programs make their first web request long after their window is up.
// Our libraries link this one instead of libcurl: it defines the calls they
// make and passes each to libcurl, which it opens on the first call.
// libcurl's handle stays open for the process's life: its callers' handles
// and its global state outlive any one of them.

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>

// The type-checking macros would replace the names defined here.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

namespace {

constexpr const char* kLibrary = "libcurl.so.4";

std::atomic<void*> g_loaded{nullptr};

void* library() {
    static void* const handle = [] {
        void* opened = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (opened == nullptr) {
            const char* why = ::dlerror();
            std::fprintf(stderr, "cannot load %s: %s\n", kLibrary, why != nullptr ? why : "unknown error");
        }
        g_loaded.store(opened, std::memory_order_release);
        return opened;
    }();
    return handle;
}

// libcurl's own function of that name: looked up in libcurl's scope, so never
// this library's forwarder of the same name.
template <typename Function>
Function symbol(const char* name) {
    void* handle = library();
    return handle == nullptr ? nullptr : reinterpret_cast<Function>(::dlsym(handle, name));
}

}  // namespace

// Calls libcurl's `name` with the arguments, or returns `failed` when libcurl
// cannot be loaded.
#define TALVOR_CURL_FORWARD(name, failed, ...)                                  \
    static const auto real = symbol<decltype(&::name)>(#name);                 \
    if (real == nullptr) return failed;                                         \
    return real(__VA_ARGS__)

extern "C" {

void talvor_curl_open(void) {
    library();
}

CURLcode curl_global_init(long flags) {
    TALVOR_CURL_FORWARD(curl_global_init, CURLE_FAILED_INIT, flags);
}

// Nothing to clean up when no call ever loaded libcurl.
void curl_global_cleanup(void) {
    void* handle = g_loaded.load(std::memory_order_acquire);
    if (handle == nullptr) return;
    if (auto real = reinterpret_cast<decltype(&::curl_global_cleanup)>(::dlsym(handle, "curl_global_cleanup"))) real();
}

CURL* curl_easy_init(void) {
    TALVOR_CURL_FORWARD(curl_easy_init, nullptr);
}

void curl_easy_cleanup(CURL* curl) {
    TALVOR_CURL_FORWARD(curl_easy_cleanup, , curl);
}

// libcurl's own declarations put an enumeration before the variable
// arguments, so va_start starts after one; on this ABI an enumeration and
// the int it is promoted to are passed alike, which clang would warn of.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// libcurl reads the one argument after the option by the type the option's
// number range gives; it is read and passed on as that type.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    static const auto real = symbol<decltype(&::curl_easy_setopt)>("curl_easy_setopt");
    if (real == nullptr) return CURLE_FAILED_INIT;
    std::va_list args;
    va_start(args, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        code = real(curl, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        code = real(curl, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        code = real(curl, option, va_arg(args, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        code = real(curl, option, va_arg(args, curl_off_t));
    } else {
        code = real(curl, option, va_arg(args, curl_blob*));
    }
    va_end(args);
    return code;
}

// Whatever the information asked, libcurl writes it through the one pointer given.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    static const auto real = symbol<decltype(&::curl_easy_getinfo)>("curl_easy_getinfo");
    if (real == nullptr) return CURLE_FAILED_INIT;
    std::va_list args;
    va_start(args, info);
    void* target = va_arg(args, void*);
    va_end(args);
    return real(curl, info, target);
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

CURLcode curl_easy_perform(CURL* curl) {
    TALVOR_CURL_FORWARD(curl_easy_perform, CURLE_FAILED_INIT, curl);
}

CURLcode curl_easy_send(CURL* curl, const void* buffer, size_t length, size_t* sent) {
    TALVOR_CURL_FORWARD(curl_easy_send, CURLE_FAILED_INIT, curl, buffer, length, sent);
}

const char* curl_easy_strerror(CURLcode code) {
    TALVOR_CURL_FORWARD(curl_easy_strerror, "libcurl is not available", code);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    TALVOR_CURL_FORWARD(curl_slist_append, nullptr, list, text);
}

void curl_slist_free_all(curl_slist* list) {
    TALVOR_CURL_FORWARD(curl_slist_free_all, , list);
}

void curl_free(void* pointer) {
    TALVOR_CURL_FORWARD(curl_free, , pointer);
}

time_t curl_getdate(const char* text, const time_t* unused) {
    TALVOR_CURL_FORWARD(curl_getdate, -1, text, unused);
}

CURLU* curl_url(void) {
    TALVOR_CURL_FORWARD(curl_url, nullptr);
}

void curl_url_cleanup(CURLU* url) {
    TALVOR_CURL_FORWARD(curl_url_cleanup, , url);
}

CURLUcode curl_url_get(CURLU* url, CURLUPart what, char** part, unsigned int flags) {
    TALVOR_CURL_FORWARD(curl_url_get, CURLUE_OUT_OF_MEMORY, url, what, part, flags);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart what, const char* part, unsigned int flags) {
    TALVOR_CURL_FORWARD(curl_url_set, CURLUE_OUT_OF_MEMORY, url, what, part, flags);
}

curl_mime* curl_mime_init(CURL* curl) {
    TALVOR_CURL_FORWARD(curl_mime_init, nullptr, curl);
}

void curl_mime_free(curl_mime* mime) {
    TALVOR_CURL_FORWARD(curl_mime_free, , mime);
}

curl_mimepart* curl_mime_addpart(curl_mime* mime) {
    TALVOR_CURL_FORWARD(curl_mime_addpart, nullptr, mime);
}

CURLcode curl_mime_name(curl_mimepart* part, const char* name) {
    TALVOR_CURL_FORWARD(curl_mime_name, CURLE_FAILED_INIT, part, name);
}

CURLcode curl_mime_filename(curl_mimepart* part, const char* filename) {
    TALVOR_CURL_FORWARD(curl_mime_filename, CURLE_FAILED_INIT, part, filename);
}

CURLcode curl_mime_type(curl_mimepart* part, const char* type) {
    TALVOR_CURL_FORWARD(curl_mime_type, CURLE_FAILED_INIT, part, type);
}

CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t size) {
    TALVOR_CURL_FORWARD(curl_mime_data, CURLE_FAILED_INIT, part, data, size);
}

CURLcode curl_mime_filedata(curl_mimepart* part, const char* filename) {
    TALVOR_CURL_FORWARD(curl_mime_filedata, CURLE_FAILED_INIT, part, filename);
}

CURLM* curl_multi_init(void) {
    TALVOR_CURL_FORWARD(curl_multi_init, nullptr);
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    TALVOR_CURL_FORWARD(curl_multi_cleanup, CURLM_INTERNAL_ERROR, multi);
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
    TALVOR_CURL_FORWARD(curl_multi_add_handle, CURLM_INTERNAL_ERROR, multi, curl);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
    TALVOR_CURL_FORWARD(curl_multi_remove_handle, CURLM_INTERNAL_ERROR, multi, curl);
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    TALVOR_CURL_FORWARD(curl_multi_perform, CURLM_INTERNAL_ERROR, multi, running);
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int extraCount, int timeoutMs, int* ready) {
    TALVOR_CURL_FORWARD(curl_multi_poll, CURLM_INTERNAL_ERROR, multi, extra, extraCount, timeoutMs, ready);
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    TALVOR_CURL_FORWARD(curl_multi_wakeup, CURLM_INTERNAL_ERROR, multi);
}

}  // extern "C"
