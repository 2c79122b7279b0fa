/*
 * Downloads the headline fragment on a thread of its own, at the start and again after each wait
 * of one period, and hands the grouped links to the callback. run repeats fetchOnce, parsing and
 * delivery, then sleeps on wake_. stop may find the worker asleep or inside a transfer, so it
 * raises stopping_ and wakes both; lock_ guards activeMulti_ and the sleep's check of the flag.
 */
#include "news_fetcher.h"

#include <memory>

#include <curl/curl.h>

namespace newsbox {
namespace {

// Called once per piece received, so it appends; returning fewer bytes than were given would make
// libcurl fail the transfer.
std::size_t newsWriteBody(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Non-zero aborts the transfer: the owner asked the worker to stop.
int newsTransferProgress(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(stopping)->load() ? 1 : 0;
}

struct NewsEasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct NewsMultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

}  // namespace

NewsFetcher::NewsFetcher(std::string url, Deliver deliver, std::chrono::milliseconds period)
    : url_(std::move(url)), deliver_(std::move(deliver)), period_(period) {
    worker_ = std::thread([this] { run(); });
}

NewsFetcher::~NewsFetcher() { stop(); }

// Must not be called from the deliver callback: that runs on the worker, which cannot join itself.
void NewsFetcher::stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock, so the flag cannot change between the worker's check of it and its
        // going to sleep, which would lose the wake-up.
        stopping_ = true;
        if (activeMulti_) curl_multi_wakeup(static_cast<CURLM*>(activeMulti_));
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

std::string NewsFetcher::fetchOnce() {
    std::string body;
    std::unique_ptr<CURL, NewsEasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, NewsMultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) return body;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &newsWriteBody);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
    // Keeps libcurl from using signals for time-outs, as it must in a program with several
    // threads.
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    // Without this libcurl leaves the progress callback uncalled, and the stop flag would not
    // abort a transfer.
    curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, &newsTransferProgress);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &stopping_);
    curl_multi_add_handle(multi.get(), easy.get());
    {
        std::lock_guard<std::mutex> guard(lock_);
        activeMulti_ = multi.get();
    }
    int running = 1;
    while (running && !stopping_) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
        if (running) curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Cleared under the lock before the handle is freed, so stop never wakes a multi handle
        // that is gone.
        activeMulti_ = nullptr;
    }
    curl_multi_remove_handle(multi.get(), easy.get());
    // A failed transfer leaves what arrived; the caller reads it as it is.
    return body;
}

void NewsFetcher::run() {
    // On the worker: the first call loads libcurl, which the window being
    // made does not wait for.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    while (!stopping_) {
        const std::string body = fetchOnce();
        if (stopping_) break;
        deliver_(groupNewsLinks(parseNewsAnchors(body)));
        // Counted after deliver_ returns, so whoever sees the new count knows that delivery is
        // over.
        ++passes_;
        std::unique_lock<std::mutex> guard(lock_);
        if (wake_.wait_for(guard, period_, [this] { return stopping_.load(); })) break;
    }
}

}  // namespace newsbox
