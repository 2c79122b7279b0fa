/*
 * Looks up an IPv4 address with c-ares on a private channel and blocks the caller until an answer,
 * a failure or the deadline. ResolveWithServers drives the channel's sockets with select, and
 * onHost leaves the result in an Answer on the caller's stack. Failures of any kind come back as
 * an empty string.
 */
#include "fallback_resolver.h"

#include <arpa/inet.h>
#include <chrono>
#include <mutex>
#include <netdb.h>
#include <sys/select.h>

#include <ares.h>

namespace zerl {
namespace {

struct Answer {
    bool done = false;
    std::string address;
};

// Sets done on failure too, so the wait loop ends and the address simply stays empty.
void onHost(void* arg, int status, int, struct hostent* host) {
    auto* answer = static_cast<Answer*>(arg);
    answer->done = true;
    if (status != ARES_SUCCESS || !host || host->h_addrtype != AF_INET || !host->h_addr_list[0]) return;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, host->h_addr_list[0], text, sizeof text)) answer->address = text;
}

}  // namespace

std::string ResolveWithServers(const std::string& host, const std::string& serversCsv, int timeoutMs) {
    static std::once_flag once;
    std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
    if (host.empty() || serversCsv.empty()) return {};

    ares_channel channel = nullptr;
    if (ares_init(&channel) != ARES_SUCCESS) return {};
    Answer answer;
    if (ares_set_servers_ports_csv(channel, serversCsv.c_str()) == ARES_SUCCESS) {
        // The callback may run inside this call, for instance when the host is already a numeric
        // address; done then skips the loop.
        ares_gethostbyname(channel, host.c_str(), AF_INET, onHost, &answer);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!answer.done) {
            fd_set readers, writers;
            FD_ZERO(&readers);
            FD_ZERO(&writers);
            const int nfds = ares_fds(channel, &readers, &writers);
            if (nfds == 0) break;
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::milliseconds(0)) break;
            timeval maxWait{};
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
            maxWait.tv_sec = static_cast<long>(us / 1000000);
            maxWait.tv_usec = static_cast<long>(us % 1000000);
            timeval tv{};
            // Picks the shorter of the time left and c-ares' own next retry time, so ares_process
            // also runs when a query must be resent without any socket activity.
            timeval* wait = ares_timeout(channel, &maxWait, &tv);
            select(nfds, &readers, &writers, nullptr, wait);
            ares_process(channel, &readers, &writers);
        }
    }
    // Must run before answer goes out of scope, because a pending query still holds its address.
    ares_destroy(channel);  // calls the callback with ARES_EDESTRUCTION when still pending
    return answer.address;
}

}  // namespace zerl
